#!/usr/bin/env python3
"""The balance reports' statistics against values worked out by hand or printed in tables:
a wrong adjustment, interval or p value would call noise an effect (or hide one)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import balance_stats as st  # noqa: E402

failures = []


def near(name, got, want, tol):
    if not (abs(got - want) <= tol):
        failures.append(f"{name}: {got!r}, expected {want!r} (within {tol})")


# Holm: sorted 0.01, 0.03, 0.04 -> 3 x 0.01, 2 x 0.03, max(0.06, 1 x 0.04); the order is kept.
for got, want in zip(st.holm([0.04, 0.01, 0.03]), [0.06, 0.03, 0.06]):
    near("holm", got, want, 1e-12)
near("holm caps at 1", st.holm([0.9, 0.8])[0], 1.0, 1e-12)

# Student's t: the 97.5% points of the tables, and their two-sided p of 0.05.
for df, t in ((1, 12.7062), (5, 2.5706), (10, 2.2281), (30, 2.0423)):
    near(f"t quantile df {df}", st.t_quantile_975(df), t, 2e-4)
    near(f"t p df {df}", st.t_two_sided_p(t, df), 0.05, 2e-5)

# Paired: differences 1, 2, 3 -> mean 2, sd 1, se 1/sqrt(3); t = 3.464 on 2 df, p = 0.0742.
mean, low, high, p = st.paired([1.0, 2.0, 3.0])
near("paired mean", mean, 2.0, 1e-12)
near("paired p", p, 0.07418, 1e-4)
near("paired interval", high - mean, 4.3027 / math.sqrt(3), 1e-3)
near("paired without spread", st.paired([0.0, 0.0, 0.0])[3], 1.0, 0)

# Two proportions: 15/20 against 5/20, pooled z = 3.162, p = 0.00157.
near("two-proportion p", st.two_proportion_p(15, 20, 5, 20), 0.001565, 2e-6)
near("two-proportion equal", st.two_proportion_p(10, 10, 20, 20), 1.0, 0)
# Newcombe's hybrid score interval (his 1998 paper, example: 56/70 against 48/80): -0.0524 to 0.3339 for p1 - p2.
low, high = st.newcombe(48, 80, 56, 70)
near("newcombe low", low, 0.0524, 1e-3)
near("newcombe high", high, 0.3339, 1e-3)

# Wilson: 0 of 10 -> 0 to 0.2775.
near("wilson high", st.wilson(0, 10)[1], 0.2775, 1e-4)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("balance statistics: all checks hold")
