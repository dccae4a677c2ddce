"""What changed from run A to run B: delta.csv, the delta chart, the settings that differ and
report.html with both runs' charts on shared scales.

The test per profile and level: where both runs played the same players with the same seeds,
a paired t test on each player's win rate at that level in A and in B (the players who played
it in both); otherwise a two-proportion z test on the duels, with Newcombe's interval for the
difference. Only cells with at least 10 duels in each run are tested, and their p values are
adjusted for their number with Holm's method; `significant` means an adjusted p under 0.05.
"""
import html
import os

import matplotlib.pyplot as plt

import balance_charts as charts
import balance_stats as st

FEW = charts.FEW
# delta: rate_b - rate_a for the two-proportion test; for the paired test the mean of the
# players' own differences, which the interval and p are of.
COLUMNS = ["profile", "level", "n_a", "n_b", "rate_a", "rate_b", "delta", "ci_low", "ci_high", "p", "p_adjusted",
           "significant", "few_duels", "test"]


def shared_seeds(a, b):
    """Same players with the same seeds and profiles in both runs: the paired test applies."""
    if not a.players or not b.players:
        return False
    key = lambda run: sorted((r["player"], r["profile"], r["seed"]) for r in run.players)  # noqa: E731
    return key(a) == key(b)


def per_player(run, profile, level):
    """{player: (wins, duels)} at one level."""
    out = {}
    for r in run.rows:
        if r["profile"] == profile and r["level"] == level:
            w, n = out.get(r["player"], (0, 0))
            out[r["player"]] = (w + (1 if r["won"] else 0), n + 1)
    return out


def deltas(a, b):
    paired = shared_seeds(a, b)
    cells = sorted({(r["profile"], r["level"]) for r in a.rows} | {(r["profile"], r["level"]) for r in b.rows})
    out = []
    for profile, level in cells:
        pa, pb = per_player(a, profile, level), per_player(b, profile, level)
        wa, na = sum(w for w, _ in pa.values()), sum(n for _, n in pa.values())
        wb, nb = sum(w for w, _ in pb.values()), sum(n for _, n in pb.values())
        c = {"profile": profile, "level": level, "n_a": na, "n_b": nb, "rate_a": wa / na if na else None,
             "rate_b": wb / nb if nb else None, "few_duels": min(na, nb) < FEW}
        if na and nb:
            c["delta"] = c["rate_b"] - c["rate_a"]
            both = sorted(set(pa) & set(pb))
            if paired and len(both) >= FEW:
                diffs = [pb[i][0] / pb[i][1] - pa[i][0] / pa[i][1] for i in both]
                # The difference tested is the players' own: their mean, with its interval.
                c["delta"], c["ci_low"], c["ci_high"], c["p"] = st.paired(diffs)
                c["test"] = f"paired t ({len(both)} players)"
            else:
                c["ci_low"], c["ci_high"] = st.newcombe(wa, na, wb, nb)
                c["p"] = st.two_proportion_p(wa, na, wb, nb)
                c["test"] = "two-proportion z"
            c["ci_low"], c["ci_high"] = max(-1.0, c["ci_low"]), min(1.0, c["ci_high"])
        out.append(c)
    tested = [c for c in out if not c["few_duels"] and "p" in c]
    for c, adj in zip(tested, st.holm([c["p"] for c in tested])):
        c["p_adjusted"] = adj
        c["significant"] = adj < 0.05
    return out, paired


def cell_text(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        return f"{v:.6g}" if abs(v) < 1e-3 and v != 0 else f"{v:.4f}"
    return str(v)


def write_delta_csv(cells, path):
    with open(path, "w") as f:
        f.write(",".join(COLUMNS) + "\n")
        for c in cells:
            row = dict(c)
            row.setdefault("significant", False)
            f.write(",".join(cell_text(row.get(k)) for k in COLUMNS) + "\n")


def draw_delta(cells, colours, path):
    fig, ax = plt.subplots(figsize=(13, 4.6))
    for p in sorted({c["profile"] for c in cells}):
        mine = [c for c in cells if c["profile"] == p and "delta" in c]
        many = [c for c in mine if not c["few_duels"]]
        x = [c["level"] for c in many]
        ax.plot(x, [100 * c["delta"] for c in many], color=colours[p], lw=1.4, label=p)
        ax.fill_between(x, [100 * c["ci_low"] for c in many], [100 * c["ci_high"] for c in many], color=colours[p],
                        alpha=0.15, lw=0)
        sig = [c for c in many if c.get("significant")]
        ax.scatter([c["level"] for c in sig], [100 * c["delta"] for c in sig], color=colours[p], s=40, marker="o",
                   edgecolor="black", zorder=3)
        few = [c for c in mine if c["few_duels"]]
        ax.scatter([c["level"] for c in few], [100 * c["delta"] for c in few], color=colours[p], s=8, alpha=0.25)
    ax.axhline(0, color="black", lw=0.7)
    ax.set_xlabel("level (duel number)")
    ax.set_ylabel("win rate B - A, percentage points")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower left", fontsize=8)
    ax.set_title(f"band: 95% interval; ringed: significant after Holm's adjustment; faint: fewer than {FEW} duels "
                 "(not tested)", fontsize=9)
    fig.suptitle("Difference of the win rate per level")
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def bullets(cells, profiles):
    out = []
    for p in profiles:
        mine = [c for c in cells if c["profile"] == p]
        tested = [c for c in mine if "p_adjusted" in c]
        sig = sorted((c for c in tested if c["significant"]), key=lambda c: c["level"])
        name = f"<b>{html.escape(p)}</b>: "
        if not tested:
            out.append(name + f"no level with {FEW} or more duels in both runs: nothing tested")
        elif not sig:
            best = min(tested, key=lambda c: c["p_adjusted"])
            out.append(name + f"no significant difference in {len(tested)} levels tested (smallest adjusted p "
                       f"{best['p_adjusted']:.2f}, level {best['level']})")
        else:
            parts = [f"level {c['level']}: {100 * c['rate_a']:.0f}% to {100 * c['rate_b']:.0f}% of the duels "
                     f"({'the players change by ' if c['test'].startswith('paired') else ''}{100 * c['delta']:+.0f} points, "
                     f"95% interval {100 * c['ci_low']:+.0f} to {100 * c['ci_high']:+.0f}, adjusted p {c['p_adjusted']:.2g})"
                     for c in sig]
            out.append(name + f"{len(sig)} of {len(tested)} levels tested differ: " + "; ".join(parts))
    return out


def flatten(settings):
    """The settings that decide a run's outcome, as name: text."""
    out = {}
    for k in ("players", "levels", "seed", "authored_levels", "charts"):
        if k in settings:
            out[k] = str(settings[k])
    for role, f in (settings.get("files") or {}).items():
        out[f"{role} file"] = f"{f.get('file', '')} (sha256 {str(f.get('sha256', ''))[:12]})"
    if "files" not in settings:
        for k in ("levels_file", "profiles_file"):
            if k in settings:
                out[k] = str(settings[k])
    for prof in settings.get("profiles") or []:
        for k, v in prof.items():
            if k not in ("Name", "About"):
                out[f"profile {prof.get('Name')}: {k}"] = str(v)
    if "sweep" in settings:
        out["sweep"] = f"{settings['sweep'].get('field')} = {settings['sweep'].get('value')}"
    return out


def settings_diff(a, b):
    fa, fb = flatten(a.settings), flatten(b.settings)
    rows = [(k, fa.get(k, "(none)"), fb.get(k, "(none)")) for k in list(fa) + [k for k in fb if k not in fa]
            if fa.get(k) != fb.get(k)]
    if not rows:
        return "<p>The two runs were made with the same settings, files and profiles.</p>"
    body = "".join(f"<tr><th>{html.escape(k)}</th><td>{html.escape(x)}</td><td>{html.escape(y)}</td></tr>"
                   for k, x, y in rows)
    return f"<table class='diff'><tr><th>setting</th><th>A</th><th>B</th></tr>{body}</table>"


def write_compare(a, b, out, page, charts_html):
    cells, paired = deltas(a, b)
    write_delta_csv(cells, os.path.join(out, "delta.csv"))
    colours = charts.colour_map([a, b])
    draw_delta(cells, colours, os.path.join(out, "delta.png"))
    drawn = charts.draw_pair(a, b, out)
    profiles = a.profiles + [p for p in b.profiles if p not in a.profiles]
    glance = "".join(f"<li>{line}</li>" for line in bullets(cells, profiles))
    test = ("the runs share their players' seeds: where at least 10 players played the level in both, a paired t test on "
            "each player's win rate there (delta is the players' mean change); elsewhere a two-proportion z test on the "
            "duels, with Newcombe's interval" if paired else "a two-proportion z test on the duels, with Newcombe's interval")
    body = (f"<p>A: {html.escape(a.path)}<br>B: {html.escape(b.path)}</p>"
            f"<h2>What differs between the runs</h2>{settings_diff(a, b)}"
            f"<h2>Win rate, B against A</h2><ul>{glance}</ul>"
            f"<p class='note'>Per profile and level: {test}. Only levels with at least {FEW} duels in each run are "
            "tested; their p values are adjusted for the number of levels tested with Holm's method, and a "
            "difference is called significant where the adjusted p is under 0.05. "
            "<a href='delta.csv'>delta.csv</a> holds every cell.</p>"
            "<img src='delta.png' alt='Difference of the win rate per level'>" + charts_html(drawn))
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(page.format(title=f"Balance: {html.escape(a.name)} (A) against {html.escape(b.name)} (B)", body=body))
