#!/usr/bin/env python3
"""Charts and report.html of a balance run, or of two runs side by side.

    python3 balance_report.py report RUN_DIR
    python3 balance_report.py compare OUT_DIR RUN_A RUN_B

The balance tool carries this script and runs it itself; it reads the run's levels.csv,
summary.csv and settings.json.
"""
import csv
import html
import json
import os
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

CHARTS = [
    ("winrate.png", "Win rate per level"),
    ("coins.png", "Coins and upgrades over levels"),
    ("duration.png", "Duel length over levels"),
    ("strength.png", "Enemy health against the player's damage per shot"),
]
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"]


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


class Run:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(os.path.normpath(path)) or path
        self.settings = {}
        settings = os.path.join(path, "settings.json")
        if os.path.exists(settings):
            with open(settings) as f:
                self.settings = json.load(f)
        self.summary = read_csv(os.path.join(path, "summary.csv"))
        self.rows = read_csv(os.path.join(path, "levels.csv"))
        self.profiles = []
        for r in self.summary:
            if r["profile"] not in self.profiles:
                self.profiles.append(r["profile"])

    def per_level(self, profile, value):
        """{level: [values]} of the rows of one profile."""
        out = {}
        for r in self.rows:
            if r["profile"] == profile:
                out.setdefault(int(r["level"]), []).append(value(r))
        return out

    def median_line(self, profile, value):
        data = self.per_level(profile, value)
        levels = sorted(data)
        return levels, [statistics.median(data[k]) for k in levels]

    def summary_of(self, profile):
        rows = sorted((r for r in self.summary if r["profile"] == profile), key=lambda r: int(r["level"]))
        return rows


def colour_map(runs):
    names = []
    for run in runs:
        for p in run.profiles:
            if p not in names:
                names.append(p)
    return {p: COLOURS[i % len(COLOURS)] for i, p in enumerate(names)}


def shade_bonus(run, ax):
    """Grey bars behind the bonus levels (bottles, no enemy), which every chart shows apart."""
    bonus = sorted({int(r["level"]) for r in run.rows if r["bonus"] == "1"})
    for i, level in enumerate(bonus):
        ax.axvspan(level - 0.5, level + 0.5, color="#999999", alpha=0.18, lw=0,
                   label="bonus level" if i == 0 else None)


def style(ax, xlabel, ylabel):
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(True, alpha=0.3)


# Each chart draws one run into its panels (a list of axes); the same panels of two runs
# share their scales in a comparison.
def draw_winrate(run, axes, colours):
    ax = axes[0]
    shade_bonus(run, ax)
    for p in run.profiles:
        rows = run.summary_of(p)
        x = [int(r["level"]) for r in rows]
        ax.plot(x, [float(r["win_rate"]) for r in rows], color=colours[p], label=p, marker=".", lw=1.5)
        ax.fill_between(x, [float(r["win_low"]) for r in rows], [float(r["win_high"]) for r in rows],
                        color=colours[p], alpha=0.15, lw=0)
    ax.set_ylim(-0.02, 1.02)
    ax.axhline(0.5, color="grey", lw=0.8, ls=":")
    style(ax, "level (duel number)", "duels won (band: 95% interval)")
    ax.legend(loc="lower left", fontsize=8)


def draw_coins(run, axes, colours):
    ax, ax2 = axes
    for p in run.profiles:
        x, y = run.median_line(p, lambda r: int(r["coins_after"]))
        ax.plot(x, y, color=colours[p], label=p, lw=1.5)
        x, h = run.median_line(p, lambda r: int(r["health_level"]))
        _, d = run.median_line(p, lambda r: int(r["damage_level"]))
        ax2.plot(x, h, color=colours[p], lw=1.5, label=p + " health")
        ax2.plot(x, d, color=colours[p], lw=1.5, ls="--", label=p + " damage")
    style(ax, "level (duel number)", "coins in hand after the duel (median)")
    ax.legend(loc="upper left", fontsize=8)
    style(ax2, "level (duel number)", "upgrade level (median)")
    ax2.legend(loc="upper left", fontsize=7, ncol=2, title="solid: health, dashed: damage", title_fontsize=7)


def draw_duration(run, axes, colours):
    ax = axes[0]
    shade_bonus(run, ax)
    for p in run.profiles:
        rows = run.summary_of(p)
        ax.plot([int(r["level"]) for r in rows], [float(r["median_duel_seconds"]) for r in rows],
                color=colours[p], label=p, marker=".", lw=1.5)
    style(ax, "level (duel number)", "duel length, seconds (median)")
    ax.set_ylim(bottom=0)
    ax.legend(loc="upper left", fontsize=8)


def draw_strength(run, axes, colours):
    ax, ax2 = axes
    duels = [r for r in run.rows if r["bonus"] == "0" and int(r["player_damage"]) > 0]
    top = 1
    for p in run.profiles:
        mine = [r for r in duels if r["profile"] == p]
        xs = [int(r["player_damage"]) for r in mine]
        ys = [int(r["enemy_health"]) for r in mine]
        if xs:
            top = max(top, max(xs))
        ax.scatter(xs, ys, s=6, color=colours[p], alpha=0.25, label=p, lw=0)
        levels = {}
        for r in mine:
            levels.setdefault(int(r["level"]), []).append(int(r["enemy_health"]) / int(r["player_damage"]))
        x = sorted(levels)
        ax2.plot(x, [statistics.median(levels[k]) for k in x], color=colours[p], label=p, lw=1.5)
    for hits in (1, 2, 4, 7):
        ax.plot([0, top * 1.05], [0, top * 1.05 * hits], color="grey", lw=0.7, ls=":")
        ax.annotate(f"{hits} hit{'s' if hits > 1 else ''}", (top * 1.05, top * 1.05 * hits), fontsize=7,
                    color="grey", ha="right", va="bottom")
    style(ax, "player's damage per body hit", "enemy health (one dot per duel)")
    ax.set_xlim(0, top * 1.1)
    ax.legend(loc="upper left", fontsize=8, markerscale=3)
    style(ax2, "level (duel number)", "body hits the enemy takes (median)")
    ax2.set_ylim(bottom=0)
    ax2.axhline(1, color="grey", lw=0.8, ls=":")
    ax.set_title("bonus levels left out", fontsize=8)
    ax2.legend(loc="upper right", fontsize=8)


DRAW = {
    "winrate.png": (draw_winrate, 1),
    "coins.png": (draw_coins, 2),
    "duration.png": (draw_duration, 1),
    "strength.png": (draw_strength, 2),
}


def draw_report(run, out):
    colours = colour_map([run])
    for name, title in CHARTS:
        draw, panels = DRAW[name]
        fig, axes = plt.subplots(1, panels, figsize=(6.5 * panels, 4.2), squeeze=False)
        draw(run, list(axes[0]), colours)
        fig.suptitle(title)
        fig.tight_layout()
        fig.savefig(os.path.join(out, name), dpi=90)
        plt.close(fig)


def draw_compare(a, b, out):
    colours = colour_map([a, b])
    for name, title in CHARTS:
        draw, panels = DRAW[name]
        fig, axes = plt.subplots(panels, 2, figsize=(13, 4.2 * panels), squeeze=False, sharey="row", sharex="row")
        draw(a, [axes[i][0] for i in range(panels)], colours)
        draw(b, [axes[i][1] for i in range(panels)], colours)
        axes[0][0].set_title("A: " + a.name)
        axes[0][1].set_title("B: " + b.name)
        fig.suptitle(title)
        fig.tight_layout()
        fig.savefig(os.path.join(out, name), dpi=90)
        plt.close(fig)


def at_a_glance(run):
    """A few sentences per profile: where the win rate first falls, where the coins stand."""
    lines = []
    for p in run.profiles:
        rows = run.summary_of(p)
        # The last levels are reached by a few players only: their rates say little.
        enough = [r for r in rows if int(r["duels"]) >= 10]
        rows = enough or rows
        low = [r for r in rows if float(r["win_rate"]) < 0.8]
        worst = min(rows, key=lambda r: float(r["win_rate"])) if rows else None
        last = {}
        for r in run.rows:
            if r["profile"] == p:
                last[r["player"]] = r
        text = f"<b>{html.escape(p)}</b>: "
        if low:
            text += f"win rate first below 80% at level {low[0]['level']} ({float(low[0]['win_rate']):.0%}); "
        else:
            text += "wins at least 80% of the duels of every level; "
        if worst is not None:
            text += f"lowest {float(worst['win_rate']):.0%} at level {worst['level']} ({worst['duels']} duels); "
        if last:
            reached = statistics.median(int(r["level"]) for r in last.values())
            coins = statistics.median(int(r["coins_after"]) for r in last.values())
            text += f"at the end a median player is at level {reached:.0f} with {coins:,.0f} coins in hand."
        lines.append(text)
    return lines


def settings_table(run):
    s = run.settings
    keep = ["players", "levels", "seed", "jobs", "cores", "profiles_file", "levels_file", "levels_played",
            "wall_seconds", "levels_per_second", "failed_players"]
    cells = "".join(f"<tr><th>{html.escape(k)}</th><td>{html.escape(str(s.get(k, '')))}</td></tr>" for k in keep)
    profiles = s.get("profiles", [])
    ptable = ""
    if profiles:
        keys = list(profiles[0].keys())
        head = "".join(f"<th>{html.escape(k)}</th>" for k in keys)
        body = "".join("<tr>" + "".join(f"<td>{html.escape(str(p.get(k, '')))}</td>" for k in keys) + "</tr>"
                       for p in profiles)
        ptable = f"<table class='profiles'><tr>{head}</tr>{body}</table>"
    return f"<table>{cells}</table>{ptable}"


PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em; color: #222; }}
table {{ border-collapse: collapse; margin: 0.5em 0 1em 0; font-size: 0.9em; }}
th, td {{ border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; }}
img {{ max-width: 100%; border: 1px solid #ddd; margin: 0.3em 0 1.2em 0; }}
.runs {{ display: flex; gap: 2em; flex-wrap: wrap; }}
</style></head><body>
<h1>{title}</h1>
{body}
</body></html>
"""


def charts_html():
    return "".join(f"<h2>{html.escape(t)}</h2><img src='{n}' alt='{html.escape(t)}'>" for n, t in CHARTS)


def write_report(run, out):
    glance = "".join(f"<li>{line}</li>" for line in at_a_glance(run))
    body = (f"<h2>Settings</h2>{settings_table(run)}<h2>At a glance</h2><ul>{glance}</ul>{charts_html()}"
            "<p>Data: <a href='levels.csv'>levels.csv</a> (one row per duel), <a href='summary.csv'>summary.csv</a> "
            "(per level and profile), <a href='players.csv'>players.csv</a>; each player's save, events and log "
            "are under players/.</p>")
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(PAGE.format(title="Balance run " + html.escape(run.name), body=body))


def write_compare(a, b, out):
    def column(label, run):
        glance = "".join(f"<li>{line}</li>" for line in at_a_glance(run))
        return (f"<div><h2>{label}: {html.escape(run.path)}</h2>{settings_table(run)}"
                f"<ul>{glance}</ul></div>")

    body = f"<div class='runs'>{column('A', a)}{column('B', b)}</div>{charts_html()}"
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(PAGE.format(title=f"Balance: {html.escape(a.name)} (A) against {html.escape(b.name)} (B)", body=body))


def main(argv):
    if len(argv) == 2 and argv[0] == "report":
        run = Run(argv[1])
        draw_report(run, argv[1])
        write_report(run, argv[1])
        return 0
    if len(argv) == 4 and argv[0] == "compare":
        out = argv[1]
        a, b = Run(argv[2]), Run(argv[3])
        os.makedirs(out, exist_ok=True)
        draw_compare(a, b, out)
        write_compare(a, b, out)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
