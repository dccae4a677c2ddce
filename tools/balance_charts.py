"""The charts of one balance run, each drawn into panels (a list of axes) so that a comparison
can draw two runs on shared scales."""
import math
import os
import statistics

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import balance_stats as st  # noqa: E402

COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"]
SOURCES = [("earned_win", "won duels", "#2ca02c"), ("earned_loss", "lost duels", "#ff7f0e"),
           ("earned_bonus", "bottles (bonus levels)", "#17becf"), ("earned_skin", "skin offers", "#9467bd")]
FEW = 10  # cells with fewer duels are drawn faint


class Run:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(os.path.normpath(path)) or path
        self.settings = st.read_json(os.path.join(path, "settings.json"))
        self.summary = st.read_table(os.path.join(path, "summary.csv"), st.SUMMARY)
        self.rows = st.read_table(os.path.join(path, "levels.csv"), st.LEVELS, st.LEVELS_NEW)
        self.funnel = st.read_table(os.path.join(path, "funnel.csv"), st.FUNNEL, required=False)
        self.players = st.read_table(os.path.join(path, "players.csv"), st.PLAYERS, required=False)
        self.coins = bool(self.rows) and "coins_spent" in self.rows[0]
        self.profiles = []
        for r in self.summary:
            if r["profile"] not in self.profiles:
                self.profiles.append(r["profile"])

    def per_level(self, profile, value):
        """{level: [values]} of the rows of one profile."""
        out = {}
        for r in self.rows:
            if r["profile"] == profile:
                out.setdefault(r["level"], []).append(value(r))
        return out

    def median_line(self, profile, value):
        data = self.per_level(profile, value)
        levels = sorted(data)
        return levels, [statistics.median(data[k]) for k in levels]

    def summary_of(self, profile):
        return sorted((r for r in self.summary if r["profile"] == profile), key=lambda r: r["level"])

    def funnel_of(self, profile):
        return sorted((r for r in (self.funnel or []) if r["profile"] == profile), key=lambda r: r["level"])


def colour_map(runs):
    names = []
    for run in runs:
        for p in run.profiles:
            if p not in names:
                names.append(p)
    return {p: COLOURS[i % len(COLOURS)] for i, p in enumerate(names)}


def shade_bonus(run, ax):
    """Grey bars behind the bonus levels (bottles, no enemy), which every chart shows apart."""
    bonus = sorted({r["level"] for r in run.rows if r["bonus"]})
    for i, level in enumerate(bonus):
        ax.axvspan(level - 0.5, level + 0.5, color="#999999", alpha=0.18, lw=0, label="bonus level" if i == 0 else None)


def style(ax, xlabel, ylabel):
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(True, alpha=0.3)


def draw_winrate(run, axes, colours):
    ax = axes[0]
    shade_bonus(run, ax)
    for p in run.profiles:
        rows = run.summary_of(p)
        x = [r["level"] for r in rows]
        ax.plot(x, [r["win_rate"] for r in rows], color=colours[p], label=p, lw=1.5)
        ax.fill_between(x, [r["win_low"] for r in rows], [r["win_high"] for r in rows], color=colours[p], alpha=0.15, lw=0)
        many = [r for r in rows if r["duels"] >= FEW]
        few = [r for r in rows if r["duels"] < FEW]
        ax.scatter([r["level"] for r in many], [r["win_rate"] for r in many], color=colours[p], s=10)
        ax.scatter([r["level"] for r in few], [r["win_rate"] for r in few], color=colours[p], s=10, alpha=0.25)
    ax.set_ylim(-0.02, 1.02)
    ax.axhline(0.5, color="grey", lw=0.8, ls=":")
    style(ax, "level (duel number)", "duels won (band: 95% interval)")
    ax.legend(loc="lower left", fontsize=8)
    ax.set_title(f"faint dots: fewer than {FEW} duels", fontsize=8)


def draw_coins(run, axes, colours):
    ax, ax2 = axes
    for p in run.profiles:
        x, y = run.median_line(p, lambda r: r["coins_after"])
        ax.plot(x, y, color=colours[p], label=p, lw=1.5)
        x, h = run.median_line(p, lambda r: r["health_level"])
        _, d = run.median_line(p, lambda r: r["damage_level"])
        ax2.plot(x, h, color=colours[p], lw=1.5, label=p + " health")
        ax2.plot(x, d, color=colours[p], lw=1.5, ls="--", label=p + " damage")
    style(ax, "level (duel number)", "coins in hand after the duel (median)")
    ax.legend(loc="upper left", fontsize=8)
    style(ax2, "level (duel number)", "upgrade level (median)")
    ax2.legend(loc="upper left", fontsize=7, ncol=2, title="solid: health, dashed: damage", title_fontsize=7)


def draw_sources(run, axes, colours, profile):
    """Coins in by source (stacked, up) and out on upgrades (down), per player at each level."""
    ax = axes[0]
    mine = [r for r in run.rows if r["profile"] == profile]
    levels = sorted({r["level"] for r in mine})
    reached = {lv: len({r["player"] for r in mine if r["level"] == lv}) for lv in levels}
    bottom = [0.0] * len(levels)
    for key, label, colour in SOURCES:
        ys = [sum(r[key] for r in mine if r["level"] == lv) / reached[lv] for lv in levels]
        ax.bar(levels, ys, bottom=bottom, color=colour, label=label, width=0.8, lw=0)
        bottom = [b + y for b, y in zip(bottom, ys)]
    spent = [-sum(r["coins_spent"] for r in mine if r["level"] == lv) / reached[lv] for lv in levels]
    ax.bar(levels, spent, color="#d62728", label="spent on upgrades", width=0.8, lw=0)
    ax.axhline(0, color="black", lw=0.6)
    style(ax, "level (duel number)", "coins per player at the level (mean)")
    ax.set_title(profile, fontsize=10, color=colours[profile])
    ax.legend(loc="upper left", fontsize=7)
    return min(spent + [0]), max(bottom + [0])


def draw_balance(run, axes, colours):
    """The balance on a log axis with its 10-90 percentile band; coins earned per minute of play."""
    ax, ax2 = axes
    for p in run.profiles:
        data = run.per_level(p, lambda r: r["coins_after"])
        x = sorted(data)
        ax.plot(x, [max(1, st.quantile(data[k], 0.5)) for k in x], color=colours[p], label=p, lw=1.5)
        ax.fill_between(x, [max(1, st.quantile(data[k], 0.1)) for k in x], [max(1, st.quantile(data[k], 0.9)) for k in x],
                        color=colours[p], alpha=0.15, lw=0)
        earned = run.per_level(p, lambda r: (r["coins_earned"], r["scene_seconds"]))
        x = sorted(earned)
        rate = [60 * sum(e for e, _ in earned[k]) / max(1e-9, sum(s for _, s in earned[k])) for k in x]
        ax2.plot(x, rate, color=colours[p], label=p, lw=1.5)
    ax.set_yscale("log")
    style(ax, "level (duel number)", "coins in hand after the duel (log; 0 drawn at 1)")
    ax.set_title("line: median, band: 10th to 90th percentile", fontsize=8)
    ax.legend(loc="upper left", fontsize=8)
    style(ax2, "level (duel number)", "coins earned per minute of play")
    ax2.set_title("menu, duel, end screen and ads of every attempt", fontsize=8)
    ax2.set_ylim(bottom=0)
    ax2.legend(loc="upper left", fontsize=8)


def draw_funnel(run, axes, colours):
    ax, ax2, ax3 = axes
    for p in run.profiles:
        rows = run.funnel_of(p)
        x = [r["level"] for r in rows]
        ax.plot(x, [r["share_reached"] for r in rows], color=colours[p], label=p, lw=1.5, drawstyle="steps-mid")
        quit_at = [r for r in rows if r["quit"] > 0]
        ax.scatter([r["level"] for r in quit_at], [r["share_reached"] for r in quit_at], color=colours[p], marker="v", s=14)
        # Retention: the players who have not given up (running out of duels is not leaving).
        left, stayed = 0, []
        for r in rows:
            left += r["quit"]
            stayed.append(1 - left / r["players"])
        if left:
            ax.plot(x, stayed, color=colours[p], lw=1, ls="--", drawstyle="steps-post")
        ax2.plot(x, [r["attempts_mean"] for r in rows], color=colours[p], label=p, lw=1.5, marker=".")
        timed = [r for r in rows if r.get("pass_seconds_median") is not None]
        ax3.plot([r["level"] for r in timed], [r["pass_seconds_median"] for r in timed], color=colours[p], label=p, lw=1.5)
    ax.set_ylim(-0.02, 1.05)
    style(ax, "level (duel number)", "share of players who reached it")
    ax.set_title("solid: reached (the last levels end the duels of the run); dashed: not given up; "
                 "triangles: gave up there", fontsize=7)
    ax.legend(loc="lower left", fontsize=8)
    style(ax2, "level (duel number)", "attempts per player (mean)")
    ax2.set_ylim(bottom=0)
    style(ax3, "level (duel number)", "seconds to pass it, retries included (median)")
    ax3.set_ylim(bottom=0)


def draw_duration(run, axes, colours):
    ax = axes[0]
    shade_bonus(run, ax)
    for p in run.profiles:
        rows = run.summary_of(p)
        ax.plot([r["level"] for r in rows], [r["median_duel_seconds"] for r in rows], color=colours[p], label=p,
                marker=".", lw=1.5)
    style(ax, "level (duel number)", "duel length, seconds (median)")
    ax.set_ylim(bottom=0)
    ax.legend(loc="upper left", fontsize=8)


def body_hits(r):
    """Whole body hits of the player's damage that the enemy's health takes."""
    return math.ceil(r["enemy_health"] / r["player_damage"])


def draw_strength(run, axes, colours):
    ax, ax2 = axes
    duels = [r for r in run.rows if not r["bonus"] and r["player_damage"] > 0]
    top = 1
    for p in run.profiles:
        mine = [r for r in duels if r["profile"] == p]
        xs = [r["player_damage"] for r in mine]
        if xs:
            top = max(top, max(xs))
        ax.scatter(xs, [r["enemy_health"] for r in mine], s=6, color=colours[p], alpha=0.25, label=p, lw=0)
        levels = {}
        for r in mine:
            levels.setdefault(r["level"], []).append(body_hits(r))
        x = sorted(levels)
        ax2.plot(x, [statistics.median_low(levels[k]) for k in x], color=colours[p], label=p, lw=1.5, drawstyle="steps-mid")
    for hits in (1, 2, 4, 7):
        ax.plot([0, top * 1.05], [0, top * 1.05 * hits], color="grey", lw=0.7, ls=":")
        ax.annotate(f"{hits} hit{'s' if hits > 1 else ''}", (top * 1.05, top * 1.05 * hits), fontsize=7, color="grey",
                    ha="right", va="bottom")
    style(ax, "player's damage per body hit", "enemy health (one dot per duel)")
    ax.set_xlim(0, top * 1.1)
    ax.legend(loc="upper left", fontsize=8, markerscale=3)
    style(ax2, "level (duel number)", "body hits the enemy takes (whole hits, median)")
    ax2.set_ylim(bottom=0)
    ax2.yaxis.get_major_locator().set_params(integer=True)
    ax.set_title("bonus levels left out", fontsize=8)
    ax2.legend(loc="upper right", fontsize=8)


# name: (title, draw, panels, needs)
CHARTS = [
    ("winrate.png", "Win rate per level", draw_winrate, 1, None),
    ("funnel.png", "Where players get stuck: reached, attempts, time to pass", draw_funnel, 3, "funnel"),
    ("coins.png", "Coins and upgrades over levels", draw_coins, 2, None),
    ("sources.png", "Coins in by source and out on upgrades, per profile", None, 0, "coins"),
    ("balance.png", "Coin balance and coins per minute of play", draw_balance, 2, "coins"),
    ("duration.png", "Duel length over levels", draw_duration, 1, None),
    ("strength.png", "Enemy health against the player's damage per shot", draw_strength, 2, None),
]


def drawable(run, needs):
    return needs is None or (needs == "funnel" and run.funnel is not None) or (needs == "coins" and run.coins)


def save(fig, title, path):
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def draw_sources_chart(runs, colours, path):
    """Two runs: one row per profile, A left and B right on one scale. One run: two profiles a row."""
    profiles = []
    for run in runs:
        profiles += [p for p in run.profiles if p not in profiles]
    if len(runs) == 1:
        cells = [(i // 2, i % 2, runs[0], p) for i, p in enumerate(profiles)]
        rows, cols = (len(profiles) + 1) // 2, min(2, len(profiles))
    else:
        cells = [(i, j, run, p) for i, p in enumerate(profiles) for j, run in enumerate(runs)]
        rows, cols = len(profiles), 2
    fig, axes = plt.subplots(rows, cols, figsize=(6.5 * cols, 3.6 * rows), squeeze=False)
    limits = {}
    for i, j, run, p in cells:
        if p in run.profiles:
            lo, hi = draw_sources(run, [axes[i][j]], colours, p)
            key = i if len(runs) > 1 else "all"
            old = limits.get(key, (0, 0))
            limits[key] = (min(old[0], lo), max(old[1], hi))
        if len(runs) > 1 and i == 0:
            axes[0][j].set_title(("A: " if j == 0 else "B: ") + run.name + " - " + p, fontsize=10)
    # Stacked bars are not always within the automatic limits: set them from the data, one
    # scale for the two runs of a profile (for every profile of one run).
    for i, j, run, p in cells:
        lo, hi = limits.get(i if len(runs) > 1 else "all", (0, 1))
        axes[i][j].set_ylim(lo * 1.08 - 1, hi * 1.08 + 1)
    for k in range(len(cells), rows * cols):
        axes[k // cols][k % cols].set_visible(False)
    save(fig, CHARTS[3][1], path)


def draw_run(run, out):
    """Every chart of a run; the names of those drawn."""
    colours = colour_map([run])
    drawn = []
    for name, title, draw, panels, needs in CHARTS:
        if not drawable(run, needs):
            continue
        if draw is None:
            draw_sources_chart([run], colours, os.path.join(out, name))
        else:
            fig, axes = plt.subplots(1, panels, figsize=(min(6.5 * panels, 16), 4.2), squeeze=False)
            draw(run, list(axes[0]), colours)
            save(fig, title, os.path.join(out, name))
        drawn.append((name, title))
    return drawn


def draw_pair(a, b, out):
    """Every chart of two runs side by side on shared scales; the names of those drawn."""
    colours = colour_map([a, b])
    drawn = []
    for name, title, draw, panels, needs in CHARTS:
        if not (drawable(a, needs) and drawable(b, needs)):
            continue
        if draw is None:
            draw_sources_chart([a, b], colours, os.path.join(out, name))
        else:
            fig, axes = plt.subplots(panels, 2, figsize=(13, 4.2 * panels), squeeze=False, sharey="row", sharex="row")
            draw(a, [axes[i][0] for i in range(panels)], colours)
            draw(b, [axes[i][1] for i in range(panels)], colours)
            # A panel's limits were set while only A was drawn: make room for B's data too.
            for left, right in axes:
                low, high = left.get_ylim()
                top = max(left.dataLim.y1, right.dataLim.y1)
                if left.get_yscale() == "linear" and top > high:
                    left.set_ylim(low, top + 0.05 * (top - low))
            axes[0][0].set_title("A: " + a.name)
            axes[0][1].set_title("B: " + b.name)
            save(fig, title, os.path.join(out, name))
        drawn.append((name, title))
    return drawn
