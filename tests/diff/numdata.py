"""Random NUMBER values, literals and the tables of the differential test.

Every case of one epoch (a run of consecutive cases) reads the same tables,
made from the seed and the epoch number alone:

  T  (ID INTEGER, N1 NUMBER, N2 NUMBER, N3 NUMBER, P NUMBER(12,4),
      Q NUMBER(6,-2), I INTEGER, G INTEGER)      ROWS rows, about one value in
                                                 eight NULL
  T2 (V NUMBER)                                  the rows of IN and ANY/ALL
                                                 subqueries, a NULL now and then
  TF (ID INTEGER, F FLOAT, F2 FLOAT)             only when a FLOAT class runs

N1 holds anything: zero, 38 and 40 digits, 1E-40 to 1E+39, halves; N2
moderate values (up to 20 digits), N3 small ones (fit for divisors, bases
and places), P, Q and I are written with more digits than their scale keeps,
so that the write's rounding counts too.  Values go in as text, which the
engine reads exactly whatever becomes of literals.
"""
import random
from decimal import Decimal

import numref as R

ROWS = 10
T_COLUMNS = [("N1", "NUMBER"), ("N2", "NUMBER"), ("N3", "NUMBER"), ("P", "NUMBER(12,4)"),
             ("Q", "NUMBER(6,-2)"), ("I", "INTEGER"), ("G", "INTEGER")]
# The columns expressions are made of, and how often each is picked.
EXPR_COLUMNS = [("N1", 3), ("N2", 2), ("N3", 4), ("P", 3), ("Q", 1), ("I", 3)]
TF_COLUMNS = [("F", "FLOAT"), ("F2", "FLOAT")]
NULL_SHARE = 0.12


def digits(rng, n):
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(n - 1))


def place_point(ds, point):
    """ds with the decimal point after `point` digits (beyond either end too)."""
    if point <= 0:
        return "0." + "0" * (-point) + ds
    if point >= len(ds):
        return ds + "0" * (point - len(ds))
    return ds[:point] + "." + ds[point:]


def signed(rng, text, share=0.35):
    return "-" + text if rng.random() < share else text


def wild_text(rng):
    k = rng.random()
    if k < 0.07:
        return "0"
    if k < 0.22:
        return signed(rng, str(rng.randint(1, 100)))
    if k < 0.36:
        n = rng.randint(1, 12)
        return signed(rng, place_point(digits(rng, n), rng.randint(0, n)))
    if k < 0.50:
        return signed(rng, place_point(digits(rng, 38), rng.randint(-8, 40)))
    if k < 0.58:
        return signed(rng, place_point(digits(rng, rng.randint(39, 40)), rng.randint(-3, 40)))
    if k < 0.72:
        return signed(rng, digits(rng, rng.randint(1, 38)) + "E" + str(rng.randint(-60, -25)))
    if k < 0.84:
        return signed(rng, digits(rng, rng.randint(1, 25)) + "E" + str(rng.randint(5, 15)))
    n = rng.randint(1, 8)
    return signed(rng, place_point(digits(rng, n) + "5", rng.randint(0, n)))


def moderate_text(rng):
    n = rng.randint(1, 20)
    return signed(rng, place_point(digits(rng, n), rng.randint(-6, 18)))


def small_text(rng):
    k = rng.random()
    if k < 0.1:
        return "0"
    if k < 0.55:
        return signed(rng, str(rng.randint(1, 20)))
    if k < 0.75:
        return signed(rng, str(rng.randint(0, 9)) + ".5")
    return signed(rng, place_point(digits(rng, rng.randint(1, 4)), rng.randint(0, 2)))


def scaled_text(rng):
    # NUMBER(12,4): at most 8 integer digits once rounded at 4 places.
    n = rng.randint(1, 12)
    return signed(rng, place_point(digits(rng, n), min(rng.randint(0, 7), n)))


def hundreds_text(rng):
    n = rng.randint(1, 9)
    return signed(rng, place_point(digits(rng, n), min(rng.randint(1, 7), n)))


def whole_text(rng):
    k = rng.random()
    if k < 0.5:
        return signed(rng, str(rng.randint(0, 1000)))
    if k < 0.7:
        return signed(rng, str(rng.randint(0, 99)) + ".5")
    if k < 0.85:
        return signed(rng, place_point(digits(rng, rng.randint(2, 8)), rng.randint(1, 6)))
    return signed(rng, digits(rng, rng.randint(10, 37)))


def group_text(rng):
    return str(rng.randint(0, 3))


def float_text(rng):
    n = rng.randint(1, 30)
    return signed(rng, place_point(digits(rng, n), rng.randint(-10, 25)))


_MAKERS = {"N1": wild_text, "N2": moderate_text, "N3": small_text, "P": scaled_text, "Q": hundreds_text,
           "I": whole_text, "G": group_text, "F": float_text, "F2": float_text}


def stored(decl, text):
    """The value a column of this declaration holds after text is written."""
    v = R.value_of_text(text)
    if decl == "INTEGER":
        return R.to_precision(v, 38, 0)
    if decl.startswith("NUMBER("):
        p, s = decl[7:-1].split(",")
        return R.to_precision(v, int(p), int(s))
    return v


class Epoch:
    """The tables one run of cases reads, with the values they hold."""

    def __init__(self, seed, number, with_float):
        rng = random.Random(f"{seed}/data/{number}")
        self.number = number
        self.rows, self.texts = [], []
        for i in range(1, ROWS + 1):
            row, texts = {"ID": Decimal(i)}, {}
            for name, decl in T_COLUMNS:
                text = None if rng.random() < NULL_SHARE else _MAKERS[name](rng)
                texts[name] = text
                row[name] = None if text is None else stored(decl, text)
            self.rows.append(row)
            self.texts.append(texts)
        # T2: some of T's values (so that IN finds them), some others.
        self.t2_texts = []
        for _ in range(6):
            if rng.random() < 0.6:
                r = rng.randrange(ROWS)
                name = rng.choice(["N1", "N3", "P", "I", "Q"])
                self.t2_texts.append(self.texts[r][name] or small_text(rng))
            else:
                self.t2_texts.append(small_text(rng))
        if rng.random() < 0.3:
            self.t2_texts[rng.randrange(6)] = None
        self.t2 = [None if t is None else R.value_of_text(t) for t in self.t2_texts]
        self.with_float = with_float
        self.tf_rows, self.tf_texts = [], []
        if with_float:
            for i in range(1, 7):
                texts = {n: (None if rng.random() < NULL_SHARE else float_text(rng)) for n, _ in TF_COLUMNS}
                self.tf_texts.append(texts)
                self.tf_rows.append({"ID": Decimal(i),
                                     **{n: (None if t is None else R.value_of_text(t)) for n, t in texts.items()}})

    def column_decl(self, name):
        return dict(T_COLUMNS + TF_COLUMNS).get(name, "INTEGER")


def quote(text):
    return "NULL" if text is None else "'" + text + "'"


def setup_sql(ep):
    """The statements that make an epoch's tables; none of them prints."""
    out = ["create table T (ID INTEGER, " + ", ".join(f"{n} {d}" for n, d in T_COLUMNS) + ")"]
    for i, texts in enumerate(ep.texts, 1):
        out.append(f"insert into T values ({i}, " + ", ".join(quote(texts[n]) for n, _ in T_COLUMNS) + ")")
    out.append("create table T2 (V NUMBER)")
    for t in ep.t2_texts:
        out.append(f"insert into T2 values ({quote(t)})")
    return out


def float_setup_sql(ep):
    """FLOAT columns through INSERT, INSERT ... SELECT and UPDATE: F2 is
    written by UPDATE, F by INSERT ... SELECT from a staging copy."""
    out = ["create table TF (ID INTEGER, F FLOAT, F2 FLOAT)", "create table TFS (ID INTEGER, F FLOAT)"]
    for i, texts in enumerate(ep.tf_texts, 1):
        out.append(f"insert into TFS values ({i}, {quote(texts['F'])})")
    out.append("insert into TF (ID, F) select ID, F from TFS")
    for i, texts in enumerate(ep.tf_texts, 1):
        if texts["F2"] is not None:
            out.append(f"update TF set F2 = {quote(texts['F2'])} where ID = {i}")
    out.append("drop table TFS purge")
    return out


def teardown_sql(ep):
    out = ["drop table T purge", "drop table T2 purge"]
    if ep.with_float:
        out.append("drop table TF purge")
    return out


# --- literals -------------------------------------------------------------------------

# Short decimal literals written as people write them.
SHORT_LITERALS = ["0.5", "1.5", "2.5", ".25", "0.1", "0.01", "3.14", "99.99", "0.001", "12.5", "1.05",
                  "2.675", "0.45", "7.5", ".5", "1.0", "100.25", "0.125", "4.5", "1E-30", "1E+30", "2E-10"]


def literal_is_plain(text):
    """True for the literal shapes every class may use: whole numbers, the
    short literals above, one-digit mantissas with an exponent, and long
    decimals (17 digits or more)."""
    t = text.lstrip("-")
    if t.isdigit() or t in SHORT_LITERALS:
        return True
    mant, _, exp = t.upper().partition("E")
    if exp and len(mant) == 1 and mant.isdigit():
        return True
    if "E" in t.upper():
        return False
    sig = t.replace(".", "").lstrip("0")
    return len(sig) >= 17 and not t.endswith("0")


def literal_text(rng, mode):
    """A numeric literal; mode 'plain' keeps to literal_is_plain, 'all' adds
    short decimals, exponents with long mantissas and leading zeros, 'hard'
    is mostly those."""
    shapes = ["small", "int", "bigint", "long", "sci1", "short", "short"]
    if mode == "all":
        shapes += ["dec", "dec", "tiny", "sci", "over"]
    elif mode == "hard":
        shapes = ["dec", "tiny", "sci", "long", "over", "int", "bigint"]
    s = rng.choice(shapes)
    if s == "small":
        t = str(rng.randint(0, 100))
    elif s == "int":
        t = digits(rng, rng.randint(2, 18))
    elif s == "bigint":
        t = digits(rng, rng.randint(19, 38))
    elif s == "long":
        n = rng.randint(17, 38)
        ds = digits(rng, n - 1) + str(rng.randint(1, 9))
        t = place_point(ds, rng.randint(-5, n - 1))
    elif s == "sci1":
        t = f"{rng.randint(1, 9)}E{rng.randint(-40, 40)}"
    elif s == "short":
        t = rng.choice(SHORT_LITERALS)
    elif s == "dec":
        n = rng.randint(1, 15)
        t = place_point(digits(rng, n), rng.randint(0, n - 1))
    elif s == "tiny":
        t = "0." + "0" * rng.randint(5, 35) + digits(rng, rng.randint(1, 10))
    elif s == "sci":
        t = place_point(digits(rng, rng.randint(2, 20)), 1) + rng.choice("Ee") + str(rng.randint(-45, 45))
    else:
        t = digits(rng, rng.randint(39, 42))
    return signed(rng, t, 0.25)
