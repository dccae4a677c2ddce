#!/usr/bin/env python3
"""Charts and report.html of a balance run, of two runs compared, or of a sweep.

    python3 balance_report.py report RUN_DIR
    python3 balance_report.py check RUN_A RUN_B          (reads both runs; exit 2 naming a bad file)
    python3 balance_report.py compare OUT_DIR RUN_A RUN_B
    python3 balance_report.py sweep SWEEP_DIR

The balance tool carries these scripts (balance_report, _charts, _stats, _compare, _sweep) and
runs them itself. A file that is not as the tool wrote it stops the script with one line
naming the file and line, exit code 2, before anything is written.
"""
import html
import os
import statistics
import sys

import balance_stats as st

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em auto; max-width: 1160px; padding: 0 1em; color: #222; }}
table {{ border-collapse: collapse; margin: 0.5em 0 1em 0; font-size: 0.85em; max-width: 100%; }}
th, td {{ border: 1px solid #ccc; padding: 0.2em 0.45em; text-align: left; vertical-align: top;
          overflow-wrap: anywhere; }}
td.about {{ max-width: 20em; }}
table.profiles {{ font-size: 0.78em; }}
img {{ max-width: 100%; border: 1px solid #ddd; margin: 0.3em 0 1.2em 0; }}
.note {{ color: #555; font-size: 0.9em; }}
</style></head><body>
<h1>{title}</h1>
{body}
</body></html>
"""


def table_of(rows, css=""):
    head = "".join(f"<th>{html.escape(str(c))}</th>" for c in rows[0])
    body = "".join("<tr>" + "".join(f"<td>{html.escape(str(c))}</td>" for c in r) + "</tr>" for r in rows[1:])
    return f"<table class='{css}'><tr>{head}</tr>{body}</table>"


def charts_html(drawn):
    return "".join(f"<h2>{html.escape(t)}</h2><img src='{n}' alt='{html.escape(t)}'>" for n, t in drawn)


def settings_table(run):
    s = run.settings
    keep = ["players", "levels", "seed", "jobs", "cores", "levels_played", "wall_seconds", "levels_per_second",
            "failed_players"]
    cells = [(k, s.get(k, "")) for k in keep if k in s]
    for role, f in (s.get("files") or {}).items():
        cells.append((f"{role} file", f"{f.get('file', '')} (sha256 {f.get('sha256', '')})"))
    out = "<table>" + "".join(f"<tr><th>{html.escape(k)}</th><td>{html.escape(str(v))}</td></tr>" for k, v in cells)
    out += "</table>"
    profiles = s.get("profiles", [])
    if profiles:
        # A profile per column: a dozen fields fit down the page, not across it.
        head = "<th>profile</th>" + "".join(f"<th>{html.escape(str(p.get('Name', '')))}</th>" for p in profiles)
        keys = [k for k in profiles[0].keys() if k != "Name"]
        body = "".join(f"<tr><th>{html.escape(k)}</th>" +
                       "".join(f"<td class='{'about' if k == 'About' else ''}'>{html.escape(str(p.get(k, '')))}</td>"
                               for p in profiles) + "</tr>" for k in keys)
        out += f"<table class='profiles'><tr>{head}</tr>{body}</table>"
    return out


def at_a_glance(run):
    """A few sentences per profile: where the win rate falls, where players stop, the coins."""
    lines = []
    rewarded = {p.get("Name"): p.get("RewardedAds") for p in run.settings.get("profiles", [])}
    for p in run.profiles:
        rows = run.summary_of(p)
        # The last levels are reached by a few players only: their rates say little.
        rows = [r for r in rows if r["duels"] >= 10] or rows
        low = [r for r in rows if r["win_rate"] < 0.8]
        worst = min(rows, key=lambda r: r["win_rate"]) if rows else None
        mine = [r for r in run.rows if r["profile"] == p]
        last = {}
        for r in mine:
            last[r["player"]] = r
        text = f"<b>{html.escape(p)}</b>: "
        if low:
            text += f"win rate first below 80% at level {low[0]['level']} ({low[0]['win_rate']:.0%}); "
        else:
            text += "wins at least 80% of the duels of every level; "
        if worst is not None:
            text += f"lowest {worst['win_rate']:.0%} at level {worst['level']} ({worst['duels']} duels); "
        if last:
            reached = statistics.median(r["level"] for r in last.values())
            coins = statistics.median(r["coins_after"] for r in last.values())
            text += f"at the end a median player is at level {reached:.0f} with {coins:,.0f} coins in hand"
            quits = sum(1 for r in last.values() if r.get("quit"))
            if quits:
                text += f"; {quits} of {len(last)} players gave up"
        text += ". "
        if run.coins:
            offers = sum(r["ad_offers"] for r in mine)
            would = "he would take one" if rewarded.get(p) else "he would not take one"
            if offers == 0:
                text += f"Rewarded ads: an upgrade for an ad was never offered in this run ({would})."
            else:
                text += f"Rewarded ads: an upgrade for an ad was offered in {offers} menu visits ({would})."
        lines.append(text)
    if run.coins and run.rows and sum(r["earned_skin"] for r in run.rows) == 0:
        lines.append("Skin offers paid no coins in this run: every coin came from a duel's pay and the bottles.")
    return lines


def write_report(run, out):
    import balance_charts as charts
    drawn = charts.draw_run(run, out)
    glance = "".join(f"<li>{line}</li>" for line in at_a_glance(run))
    body = (f"<h2>Settings</h2>{settings_table(run)}<h2>At a glance</h2><ul>{glance}</ul>{charts_html(drawn)}"
            "<p>Data: <a href='levels.csv'>levels.csv</a> (one row per duel), <a href='summary.csv'>summary.csv</a> "
            "(per level and profile), <a href='funnel.csv'>funnel.csv</a> (players reaching and passing each level), "
            "<a href='players.csv'>players.csv</a>; each player's save, events and log are under players/.</p>")
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(PAGE.format(title="Balance run " + html.escape(run.name), body=body))


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "report":
            import balance_charts as charts
            write_report(charts.Run(argv[1]), argv[1])
            return 0
        if len(argv) == 3 and argv[0] == "check":
            import balance_charts as charts
            charts.Run(argv[1])
            charts.Run(argv[2])
            return 0
        if len(argv) == 4 and argv[0] == "compare":
            import balance_charts as charts
            import balance_compare as compare
            a, b = charts.Run(argv[2]), charts.Run(argv[3])
            compare.write_compare(a, b, argv[1], PAGE, charts_html)
            return 0
        if len(argv) == 2 and argv[0] == "sweep":
            import balance_sweep as sweep
            sweep.write_sweep(argv[1], PAGE, table_of)
            return 0
    except st.BadInput as e:
        sys.stderr.write(f"balance: {e}\n")
        return 2
    sys.stderr.write(__doc__)
    return 3


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
