"""Reading a run's files strictly, and the few statistics the balance reports need.

A file that is not as the tool writes it (a column missing, a cell that is not a number, NaN,
a short row, binary bytes, an empty file) raises BadInput naming the file and the line, so a
report is never drawn from half a table.
"""
import csv
import json
import math
import os

Z95 = 1.959963984540054


class BadInput(Exception):
    def __init__(self, path, line, what):
        super().__init__(f"{path} line {line}: {what}" if line else f"{path}: {what}")


def _int(text):
    return int(text, 10)


def _float(text):
    v = float(text)
    if not math.isfinite(v):
        raise ValueError("not a finite number")
    return v


def _flag(text):
    if text not in ("0", "1"):
        raise ValueError("expected 0 or 1")
    return text == "1"


def _optfloat(text):
    return None if text == "" else _float(text)


KINDS = {"int": _int, "float": _float, "str": str, "flag": _flag, "optfloat": _optfloat}

# The columns each report reads, and their kinds; a file may hold more.
LEVELS = {"player": "int", "profile": "str", "level": "int", "attempt": "int", "bonus": "flag", "won": "flag",
          "duel_seconds": "float", "coins_earned": "int", "coins_after": "int", "health_level": "int",
          "damage_level": "int", "player_damage": "int", "enemy_health": "int"}
LEVELS_NEW = {"coins_spent": "int", "earned_win": "int", "earned_loss": "int", "earned_bonus": "int",
              "earned_skin": "int", "scene_seconds": "float", "ad_offers": "int", "quit": "flag"}
SUMMARY = {"profile": "str", "level": "int", "players": "int", "duels": "int", "wins": "int", "win_rate": "float",
           "win_low": "float", "win_high": "float", "median_duel_seconds": "float"}
FUNNEL = {"profile": "str", "level": "int", "players": "int", "reached": "int", "share_reached": "float",
          "passed": "int", "quit": "int", "ran_out": "int", "attempts_mean": "float", "pass_seconds_median": "optfloat"}
PLAYERS = {"player": "int", "profile": "str", "seed": "int"}


def read_table(path, columns, optional=None, required=True):
    """Rows of a CSV as dicts of typed values; None when the file is absent and not required."""
    if not os.path.exists(path):
        if required:
            raise BadInput(path, 0, "missing")
        return None
    try:
        with open(path, newline="", encoding="utf-8") as f:
            text = f.read()
    except UnicodeDecodeError as e:
        raise BadInput(path, text_line(path, e.start), "not text (binary bytes)") from None
    except OSError as e:
        raise BadInput(path, 0, e.strerror or str(e)) from None
    if "\0" in text:
        raise BadInput(path, text[:text.index("\0")].count("\n") + 1, "not text (a NUL byte)")
    lines = list(csv.reader(text.splitlines()))
    if not lines or not any(lines[0]):
        raise BadInput(path, 1, "empty: no header")
    head = lines[0]
    wanted = dict(columns)
    for name in wanted:
        if name not in head:
            raise BadInput(path, 1, f"no column \"{name}\" (the header is not the tool's)")
    present_optional = {k: v for k, v in (optional or {}).items() if k in head}
    wanted.update(present_optional)
    index = {name: head.index(name) for name in wanted}
    rows = []
    for n, cells in enumerate(lines[1:], start=2):
        if not cells:
            continue
        if len(cells) != len(head):
            raise BadInput(path, n, f"{len(cells)} cells where the header has {len(head)}")
        row = {}
        for name, kind in wanted.items():
            cell = cells[index[name]]
            try:
                row[name] = KINDS[kind](cell)
            except ValueError:
                raise BadInput(path, n, f"column \"{name}\": \"{cell[:40]}\" is not {kind_word(kind)}") from None
        rows.append(row)
    return rows


def kind_word(kind):
    return {"int": "a whole number", "float": "a finite number", "flag": "0 or 1", "str": "text",
            "optfloat": "a finite number or empty"}[kind]


def text_line(path, offset):
    with open(path, "rb") as f:
        return f.read(offset).count(b"\n") + 1


def read_json(path, required=False):
    if not os.path.exists(path):
        if required:
            raise BadInput(path, 0, "missing")
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            value = json.load(f)
    except UnicodeDecodeError:
        raise BadInput(path, 0, "not text") from None
    except json.JSONDecodeError as e:
        raise BadInput(path, e.lineno, f"not JSON ({e.msg})") from None
    if not isinstance(value, dict):
        raise BadInput(path, 1, "expected a JSON object")
    return value


# ---- statistics ----

def wilson(wins, n):
    if n <= 0:
        return 0.0, 1.0
    p = wins / n
    z2n = Z95 * Z95 / n
    centre = (p + z2n / 2) / (1 + z2n)
    half = Z95 * math.sqrt(p * (1 - p) / n + z2n / (4 * n)) / (1 + z2n)
    return max(0.0, centre - half), min(1.0, centre + half)


def newcombe(w1, n1, w2, n2):
    """95% interval of p2 - p1 (Newcombe's hybrid score interval, from the two Wilson intervals)."""
    p1, p2 = w1 / n1, w2 / n2
    l1, u1 = wilson(w1, n1)
    l2, u2 = wilson(w2, n2)
    d = p2 - p1
    return d - math.sqrt((p2 - l2) ** 2 + (u1 - p1) ** 2), d + math.sqrt((u2 - p2) ** 2 + (p1 - l1) ** 2)


def two_proportion_p(w1, n1, w2, n2):
    """Two-sided p of the pooled two-proportion z test."""
    pooled = (w1 + w2) / (n1 + n2)
    se = math.sqrt(pooled * (1 - pooled) * (1 / n1 + 1 / n2))
    if se == 0:
        return 1.0
    z = (w2 / n2 - w1 / n1) / se
    return math.erfc(abs(z) / math.sqrt(2))


def _betacf(a, b, x):
    # Continued fraction of the incomplete beta function (Lentz).
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1, a - 1
    c, d = 1.0, 1 - qab * x / qap
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 300):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c if abs(1 + aa / c) > tiny else tiny
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c if abs(1 + aa / c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-14:
            break
    return h


def betainc(a, b, x):
    """Regularised incomplete beta I_x(a, b)."""
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log(1 - x))
    if x < (a + 1) / (a + b + 2):
        return front * _betacf(a, b, x) / a
    return 1 - front * _betacf(b, a, 1 - x) / b


def t_two_sided_p(t, df):
    return betainc(df / 2, 0.5, df / (df + t * t))


def t_quantile_975(df):
    lo, hi = 0.0, 1000.0
    for _ in range(200):
        mid = (lo + hi) / 2
        if t_two_sided_p(mid, df) > 0.05:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def paired(diffs):
    """Mean of paired differences, its 95% interval and the two-sided p of the paired t test."""
    n = len(diffs)
    mean = sum(diffs) / n
    if n < 2:
        return mean, -1.0, 1.0, 1.0
    sd = math.sqrt(sum((d - mean) ** 2 for d in diffs) / (n - 1))
    if sd == 0:
        return mean, mean, mean, 1.0 if mean == 0 else 0.0
    se = sd / math.sqrt(n)
    half = t_quantile_975(n - 1) * se
    return mean, mean - half, mean + half, t_two_sided_p(mean / se, n - 1)


def holm(ps):
    """Holm's step-down adjustment of a list of p values (same order)."""
    order = sorted(range(len(ps)), key=lambda i: ps[i])
    m = len(ps)
    adjusted = [1.0] * m
    running = 0.0
    for rank, i in enumerate(order):
        running = max(running, min(1.0, (m - rank) * ps[i]))
        adjusted[i] = running
    return adjusted


def quantile(values, p):
    """Linear between neighbours, as the tool's summary.csv."""
    v = sorted(values)
    if not v:
        return 0.0
    at = p * (len(v) - 1)
    lo = int(math.floor(at))
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (at - lo)


def median_interval(values):
    """The median with a distribution-free 95% interval from the order statistics."""
    v = sorted(values)
    n = len(v)
    if n == 0:
        return 0.0, 0.0, 0.0
    half = Z95 * math.sqrt(n) / 2
    lo = max(0, int(math.floor(n / 2 - half)))
    hi = min(n - 1, int(math.ceil(n / 2 + half)) - 1)
    return quantile(v, 0.5), v[lo], v[max(lo, hi)]


def mean_interval(values):
    n = len(values)
    if n == 0:
        return 0.0, 0.0, 0.0
    mean = sum(values) / n
    if n < 2:
        return mean, mean, mean
    sd = math.sqrt(sum((x - mean) ** 2 for x in values) / (n - 1))
    half = t_quantile_975(n - 1) * sd / math.sqrt(n)
    return mean, mean - half, mean + half
