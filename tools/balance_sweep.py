"""A sweep: one run per value of a field, each with the same seeds; the outcomes against the
value, each with its 95% interval: the win rate of the authored and of the generated levels
(Wilson), the coins in hand at a level (median, order-statistic interval) and the levels a
player reaches (mean, t interval)."""
import html
import os

import matplotlib.pyplot as plt

import balance_charts as charts
import balance_stats as st


def coins_level(runs):
    """The level whose coins are compared: the 10th, or the last every run reached."""
    last = min(max(r["level"] for r in run.rows) for _, run in runs if run.rows)
    return min(10, last)


def outcomes(runs):
    level_n = coins_level(runs)
    out = []
    for value, run in runs:
        authored = int(run.settings.get("authored_levels", 0))
        for p in run.profiles:
            mine = [r for r in run.rows if r["profile"] == p and not r["bonus"]]
            for label, part in ((f"win rate of authored levels 1-{authored}", [r for r in mine if r["level"] <= authored]),
                                (f"win rate of generated levels {authored + 1} on", [r for r in mine if r["level"] > authored])):
                if part:
                    wins = sum(1 for r in part if r["won"])
                    low, high = st.wilson(wins, len(part))
                    out.append((value, p, label, wins / len(part), low, high, len(part)))
            last = {}
            reached = {}
            for r in run.rows:
                if r["profile"] != p:
                    continue
                reached[r["player"]] = max(reached.get(r["player"], 0), r["level"])
                if r["level"] == level_n:
                    last[r["player"]] = r["coins_after"]
            if last:
                m, low, high = st.median_interval(list(last.values()))
                out.append((value, p, f"coins in hand at level {level_n}", m, low, high, len(last)))
            if reached:
                m, low, high = st.mean_interval(list(reached.values()))
                out.append((value, p, "level reached", m, low, high, len(reached)))
    return out


def write_sweep(out, page, table_of):
    plan = st.read_json(os.path.join(out, "sweep.json"), required=True)
    runs = [(str(r["value"]), charts.Run(os.path.join(out, r["folder"]))) for r in plan.get("runs", [])]
    field = str(plan.get("field", ""))
    rows = outcomes(runs)
    with open(os.path.join(out, "sweep.csv"), "w") as f:
        f.write("field,value,profile,outcome,estimate,low,high,n\n")
        for value, p, label, est, low, high, n in rows:
            f.write(f"{field},{value},{p},{label},{est:.4f},{low:.4f},{high:.4f},{n}\n")

    values = [v for v, _ in runs]
    labels = list(dict.fromkeys(r[2] for r in rows))
    colours = charts.colour_map([run for _, run in runs])
    fig, axes = plt.subplots(1, len(labels), figsize=(min(4.2 * len(labels), 16), 4.2), squeeze=False)
    for ax, label in zip(axes[0], labels):
        for p in colours:
            mine = [r for r in rows if r[2] == label and r[1] == p]
            x = [values.index(r[0]) for r in mine]
            y = [r[3] for r in mine]
            # Rounding can leave an end a hair inside the estimate (a rate of 1 and a Wilson top of 0.99999...).
            err = [[max(0.0, r[3] - r[4]) for r in mine], [max(0.0, r[5] - r[3]) for r in mine]]
            ax.errorbar(x, y, yerr=err, color=colours[p], marker="o", capsize=3, lw=1.3, label=p)
        ax.set_xticks(range(len(values)))
        ax.set_xticklabels(values)
        ax.set_xlabel(field)
        ax.set_title(label, fontsize=9)
        ax.grid(True, alpha=0.3)
        if label.startswith("win rate"):
            ax.set_ylim(-0.02, 1.02)
    axes[0][0].legend(fontsize=8, loc="best")
    fig.suptitle(f"Sweep of {field}: outcomes with 95% intervals")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "sweep.png"), dpi=90)
    plt.close(fig)

    table = [["value", "profile", "outcome", "estimate", "95% interval", "n"]]
    for value, p, label, est, low, high, n in rows:
        if label.startswith("win rate"):
            fmt = lambda v: f"{100 * v:.0f}%"  # noqa: E731
        elif label.startswith("coins"):
            fmt = lambda v: f"{v:,.0f}"  # noqa: E731
        else:
            fmt = lambda v: f"{v:.1f}"  # noqa: E731
        table.append([value, p, label, fmt(est), f"{fmt(low)} to {fmt(high)}", str(n)])
    links = "".join(f"<li><a href='{html.escape(r['folder'])}/report.html'>{html.escape(field)} = "
                    f"{html.escape(str(r['value']))}</a></li>" for r in plan.get("runs", []))
    body = (f"<p>{html.escape(field)} ({html.escape(str(plan.get('target', '')))}) took the values "
            f"{html.escape(', '.join(values))}; every run played the same players with the same seeds.</p>"
            "<img src='sweep.png' alt='sweep'>" + table_of(table) +
            f"<h2>Each value's run</h2><ul>{links}</ul><p>Data: <a href='sweep.csv'>sweep.csv</a>.</p>")
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(page.format(title=f"Balance sweep of {html.escape(field)}", body=body))
