"""The case classes of the differential test and the random expressions they
are made of.

A case is one of two kinds:
  - ValueCase: one expression, evaluated on every row of a table (T or TF)
    or once from DUAL; the runner puts many of them in one SELECT.
  - QueryCase: statements with the output each must give (rows in order, as
    a set or a multiset, an error code, or nothing at all).

Each class's generator gets a Gen (a random source over one epoch's tables)
and returns a case; numref.Undecided from a generator means "try another".
CLASSES names every class with its kind and a line saying what it covers.
"""
from decimal import Decimal

import numdata as D
import numref as R
import numtree as X


class ValueCase:
    def __init__(self, cls, expr, source="T", alias=None):
        self.cls, self.expr, self.source, self.alias = cls, expr, source, alias
        self.expected = []   # (row id or None, outcome)

    def sql(self):
        return self.expr.sql()


class Expect:
    """What one statement must print: kind 'rows' (with order 'ordered',
    'set' or 'multiset' and the column types), 'error' (a code) or 'empty'."""

    def __init__(self, kind, rows=None, order="ordered", types=None, code=None, labels=None):
        self.kind, self.rows, self.order, self.types, self.code = kind, rows, order, types, code
        self.labels = labels   # the SQL of each column, to name the wrong ones


class QueryCase:
    def __init__(self, cls, steps):
        self.cls, self.steps = cls, steps   # [(sql, Expect)]


class Gen:
    def __init__(self, rng, epoch, literals="plain"):
        self.rng, self.ep, self.literals = rng, epoch, literals
        self.pool = D.EXPR_COLUMNS   # the columns expressions read

    # --- leaves ---
    def col(self, pool=None):
        pool = pool or self.pool
        names = [n for n, _ in pool]
        weights = [w for _, w in pool]
        name = self.rng.choices(names, weights)[0]
        return X.Col(name, self.ep.column_decl(name))

    def lit(self, mode=None):
        t = D.literal_text(self.rng, mode or self.literals)
        return X.Lit(t, R.value_of_text(t))

    def small_lit(self, lo=-5, hi=12):
        n = self.rng.randint(lo, hi)
        return X.Lit(str(n), Decimal(n))

    def lit_of(self, value):
        """A literal for a value some row has, when its text may be used."""
        if value is None:
            return X.Null()
        t = R.text(value)
        if self.literals != "all" and not D.literal_is_plain(t):
            return None
        return X.Lit(t, value)

    def leaf(self, cols=True, p_col=0.6, p_null=0.03):
        r = self.rng.random()
        if r < p_null:
            return X.Null()
        if cols and r < p_col:
            return self.col()
        return self.lit()

    def arith(self, depth, cols=True, minimal=None):
        """+ - * / and unary minus over columns and literals.  Unary minus
        goes over a column, a literal or an expression holding a column
        (over other literal expressions it is the negate_literal class's).
        `minimal` writes only the parentheses precedence needs."""
        if depth <= 0 or self.rng.random() < 0.25:
            return self.leaf(cols)
        if minimal is None:
            minimal = self.rng.random() < 0.3
        if self.rng.random() < 0.12:
            a = self.arith(depth - 1, cols, minimal)
            if a.columns() or isinstance(a, (X.Col, X.Lit)):
                return X.Neg(a)
        op = self.rng.choice("+-*/")
        return X.Bin(op, self.arith(depth - 1, cols, minimal), self.arith(depth - 1, cols, minimal), minimal)

    def with_col(self, depth):
        """An arith expression that reads at least one column."""
        for _ in range(20):
            e = self.arith(depth)
            if e.columns():
                return e
        return X.Bin("+", self.col(), self.arith(depth - 1))

    def row_value(self, expr):
        """The value expr has on a random row (None when it has none)."""
        row = self.rng.choice(self.ep.rows)
        try:
            return expr.ev(row)
        except (R.ZdlError, R.Undecided):
            return None

    def search_value(self, expr):
        """A literal or column to compare expr with, likely to match a row."""
        r = self.rng.random()
        if r < 0.55:
            lit = self.lit_of(self.row_value(expr))
            if lit is not None and not isinstance(lit, X.Null):
                return lit
        if r < 0.75:
            return self.col()
        if r < 0.8:
            return X.Null()
        return self.lit()

    # --- conditions ---
    def cond(self, cols=True, kinds=("cmp", "between", "in", "isnull"), depth=1):
        k = self.rng.choice(kinds)
        # With columns the tested side reads one: comparisons of literals
        # alone are the where_literal class's.
        a = self.with_col(depth) if cols else self.arith(depth, False)
        if k == "cmp":
            op = self.rng.choice(["=", "<>", "!=", "<", "<=", ">", ">="])
            b = self.search_value(a) if cols and self.rng.random() < 0.5 else self.arith(depth, cols)
            return X.Cmp(op, a, b)
        if k == "between":
            lo, hi = self.arith(0, cols), self.arith(0, cols)
            return X.Between(a, lo, hi, self.rng.random() < 0.3)
        if k == "in":
            items = [self.search_value(a) if cols else self.lit() for _ in range(self.rng.randint(1, 4))]
            return X.InList(a, items, self.rng.random() < 0.3)
        return X.IsNull(a, self.rng.random() < 0.5)

    def compound_cond(self, cols=True, kinds=("cmp", "between", "in", "isnull")):
        c = self.cond(cols, kinds)
        r = self.rng.random()
        if r < 0.15:
            return X.Logic(self.rng.choice(["AND", "OR"]), c, self.cond(cols, kinds))
        if r < 0.22:
            return X.Not(c)
        return c

    def subquery(self):
        vals = self.ep.t2
        r = self.rng.random()
        if r < 0.6:
            return X.Subquery("select V from T2", vals)
        if r < 0.8:
            lit = self.small_lit(-10, 10)
            op = self.rng.choice(["<", ">", "<>"])
            kept = [v for v in vals if v is not None and X.cmp_values(op, v, lit.value)]
            return X.Subquery(f"select V from T2 where V {op} {lit.sql()}", kept)
        return X.Subquery("select V from T2 where 1 = 0", [])


# --- the value outcome of a case ------------------------------------------------------------

def outcomes(expr, rows):
    """[(row id, outcome)] for a T or TF case, [(None, outcome)] from DUAL."""
    if rows is None:
        return [(None, X.outcome(expr, {}))]
    return [(row["ID"], X.outcome(expr, row)) for row in rows]


def finish_value(case, ep, rng, keep_null=0.2):
    rows = None if case.source == "DUAL" else (ep.tf_rows if case.source == "TF" else ep.rows)
    case.expected = outcomes(case.expr, rows)
    if len(case.sql()) > 1500:
        raise R.Undecided("expression too long for a line")
    values = [o for _, o in case.expected]
    if all(o == ("v", None) for o in values) and rng.random() > keep_null:
        raise R.Undecided("NULL on every row")
    return case


def single_error(outs):
    """The error a whole query answers when some rows fail, or None."""
    codes = {o[1] for o in outs if o[0] == "e"}
    if len(codes) > 1:
        raise R.Undecided("rows fail with different errors")
    return codes.pop() if codes else None


# --- value classes ------------------------------------------------------------------------------

def c_literal(g):
    """Many literals in one row from DUAL: a literal goes wrong seldom."""
    items = []
    for _ in range(24):
        lit = g.lit("hard")
        items.append(X.Neg(lit) if g.rng.random() < 0.2 else lit)
    row = tuple(e.ev({}) for e in items)
    sqls = [e.sql() for e in items]
    sql = "select " + ", ".join(sqls) + " from DUAL"
    return QueryCase("literal", [(sql, Expect("rows", [row], "ordered", [X.NUM] * len(items), labels=sqls))])


def c_arith(g):
    return ValueCase("arith", g.with_col(g.rng.randint(1, 3)))


def c_arith_literal(g):
    return ValueCase("arith_literal", g.arith(g.rng.randint(1, 3), cols=False), "DUAL")


def c_negate_literal(g):
    inner = X.Bin(g.rng.choice("+-*/"), g.arith(1, cols=False), g.arith(1, cols=False))
    r = g.rng.random()
    if r < 0.35:
        e = X.Neg(inner, parens=True)
    elif r < 0.55:
        e = X.Neg(X.Nvl(inner, X.Lit("0", Decimal(0))))
    elif r < 0.7:
        e = X.Neg(X.Neg(inner, parens=True), parens=True)
    else:
        e = X.Bin(g.rng.choice("+-*"), g.col(), X.Neg(inner, parens=True))
        return ValueCase("negate_literal", e)
    return ValueCase("negate_literal", e, "DUAL")


def places_arg(g):
    return g.small_lit(-4, 10) if g.rng.random() < 0.8 else g.small_lit(-40, 40)


def c_round_trunc(g):
    name = g.rng.choice(["ROUND", "TRUNC"])
    x = g.with_col(g.rng.randint(0, 2)) if g.rng.random() < 0.85 else g.arith(1, cols=False)
    impl = R.round_places if name == "ROUND" else R.trunc_places
    if g.rng.random() < 0.35:
        e = X.Fn(name, [x], impl)
    else:
        e = X.Fn(name, [x, places_arg(g)], lambda a, p, f=impl: f(a, X.whole(p)))
    if g.rng.random() < 0.15:
        e = X.Fn("ROUND", [X.Bin("*", e, g.lit()), g.small_lit(-3, 6)], lambda a, p: R.round_places(a, X.whole(p)))
    src = "T" if e.columns() else "DUAL"
    return ValueCase("round_trunc", e, src)


def c_mod(g):
    a = g.with_col(g.rng.randint(0, 2)) if g.rng.random() < 0.85 else g.arith(1, cols=False)
    r = g.rng.random()
    if r < 0.4:
        b = g.col([("N3", 3), ("I", 1), ("P", 1), ("N1", 1), ("N2", 1)])
    elif r < 0.5:
        b = X.Lit("0", Decimal(0))
    else:
        b = g.arith(g.rng.randint(0, 1))
    e = X.Fn("MOD", [a, b], R.mod)
    return ValueCase("mod", e, "T" if e.columns() else "DUAL")


def c_unary_fn(g):
    name = g.rng.choice(["CEIL", "FLOOR", "ABS", "SIGN"])
    impl = {"CEIL": R.ceil, "FLOOR": R.floor, "ABS": R.absolute, "SIGN": R.sign}[name]
    x = g.with_col(g.rng.randint(0, 2)) if g.rng.random() < 0.85 else g.arith(1, cols=False)
    e = X.Fn(name, [x], impl)
    return ValueCase("unary_fn", e, "T" if e.columns() else "DUAL")


def c_power(g):
    r = g.rng.random()
    if r < 0.5:
        base = g.col()
    elif r < 0.75:
        base = g.lit()
    else:
        base = g.arith(1)
    n = g.rng.choice([0, 1, 2, 2, 3, 3, 4, 5, 6, 7, -1, -1, -2, -3])
    e = X.Fn("POWER", [base, X.Lit(str(n), Decimal(n))], lambda x, k: R.power(x, X.whole(k)))
    return ValueCase("power", e, "T" if e.columns() else "DUAL")


def c_sqrt(g):
    x = g.arith(g.rng.randint(0, 1))
    if g.rng.random() < 0.8:
        x = X.Fn("ABS", [x], R.absolute)
    e = X.Fn("SQRT", [x], R.square_root)
    return ValueCase("sqrt", e, "T" if e.columns() else "DUAL")


def c_nvl(g):
    def arg():
        return g.arith(g.rng.randint(0, 1)) if g.rng.random() < 0.7 else g.leaf(p_null=0.2)
    first = arg()
    while isinstance(first, X.Null):
        first = arg()
    e = null_fn(g, arg, first)
    return ValueCase("nvl", e, "T" if e.columns() else "DUAL")


def null_fn(g, arg, first, nullif=True):
    r = g.rng.random() * (1 if nullif else 0.85)
    if r < 0.35:
        return X.Nvl(first, arg())
    if r < 0.55:
        return X.Nvl2(first, arg(), arg())
    if r < 0.85:
        return X.Coalesce([first] + [arg() for _ in range(g.rng.randint(1, 3))])
    a = g.col()
    return X.Nullif(a, g.search_value(a))


def c_null_branch(g):
    """NVL, NVL2 and COALESCE with a bare NULL first, CASE with a NULL first
    result: the other branches give the result its type."""
    def arg():
        return g.arith(g.rng.randint(0, 1))
    if g.rng.random() < 0.6:
        e = null_fn(g, arg, X.Null(), nullif=False)
    else:
        whens = [(g.compound_cond(), X.Null())] + [(g.compound_cond(), result_arg(g))
                                                   for _ in range(g.rng.randint(0, 2))]
        e = X.CaseSearched(whens, result_arg(g, True))
    return ValueCase("null_branch", e, "T" if e.columns() else "DUAL")


def result_arg(g, first=False):
    """A branch result; a first one is never a bare NULL (in DECODE it would
    make the result text; a NULL first is the null_branch class's)."""
    if not first and g.rng.random() < 0.1:
        return X.Null()
    while True:
        r = g.arith(g.rng.randint(0, 1))
        if not isinstance(r, X.Null):
            return r


def c_decode(g):
    sel = g.col() if g.rng.random() < 0.7 else g.with_col(1)
    pairs = [(g.search_value(sel), result_arg(g, i == 0)) for i in range(g.rng.randint(1, 3))]
    default = result_arg(g) if g.rng.random() < 0.6 else None
    return ValueCase("decode", X.Decode(sel, pairs, default))


def c_case_simple(g):
    sel = g.col() if g.rng.random() < 0.7 else g.with_col(1)
    whens = [(g.search_value(sel), result_arg(g, i == 0)) for i in range(g.rng.randint(1, 3))]
    whens = [(w, r) for w, r in whens if not isinstance(w, X.Null)] or [(g.lit(), result_arg(g, True))]
    default = result_arg(g) if g.rng.random() < 0.6 else None
    return ValueCase("case_simple", X.CaseSimple(sel, whens, default))


def c_case_searched(g):
    whens = [(g.compound_cond(), result_arg(g, i == 0)) for i in range(g.rng.randint(1, 3))]
    default = result_arg(g) if g.rng.random() < 0.6 else None
    e = X.CaseSearched(whens, default)
    return ValueCase("case_searched", e, "T" if e.columns() else "DUAL")


def cast_target(g):
    r = g.rng.random()
    if r < 0.2:
        return ("NUMBER", None, None)
    if r < 0.4:
        return ("INTEGER", None, None)
    if r < 0.55:
        return ("NUMBER", g.rng.randint(1, 38), None)
    p = g.rng.choice([38, 38, 20, 12, 8, 5, 3, 1])
    return ("NUMBER", p, g.rng.randint(-3, min(p, 10)))


def c_cast_number(g):
    target, p, s = cast_target(g)
    if g.rng.random() < 0.15:
        t = D.literal_text(g.rng, "all")
        a = X.Lit(t, t, X.TEXT)
    else:
        a = g.arith(g.rng.randint(0, 2))
    e = X.Cast(a, target, p, s)
    return ValueCase("cast_number", e, "T" if e.columns() else "DUAL")


def c_cast_varchar(g):
    a = g.arith(g.rng.randint(0, 1))
    rows = g.ep.rows if a.columns() else [{}]
    longest = 0
    for row in rows:
        try:
            v = a.ev(row)
        except (R.ZdlError, R.Undecided):
            continue
        if v is not None:
            longest = max(longest, len(R.text(v)))
    if not longest:
        raise R.Undecided("no text to cast")
    e = X.Cast(a, "VARCHAR2", length=longest + g.rng.choice([0, 0, 1, 5, 30]))
    return ValueCase("cast_varchar", e, "T" if e.columns() else "DUAL")


def number_arg(g):
    return g.col() if g.rng.random() < 0.7 else g.with_col(1)


def text_lit(t):
    return X.Lit(t, t, X.TEXT)


def c_text_concat(g):
    r = g.rng.random()
    if r < 0.3:
        e = X.Concat(number_arg(g), text_lit(g.rng.choice(["x", " ", "#", "ab"])))
    elif r < 0.5:
        e = X.Concat(text_lit(g.rng.choice(["x", "=", "n:"])), number_arg(g))
    elif r < 0.7:
        e = X.Concat(number_arg(g), number_arg(g))
    elif r < 0.85:
        e = X.TextFn("LENGTH", [number_arg(g)], lambda s: Decimal(len(s)), type_=X.NUM)
    else:
        e = X.TextFn("LENGTH", [X.Concat(number_arg(g), text_lit("ab"))], lambda s: Decimal(len(s)), type_=X.NUM)
    return ValueCase("text_concat", e)


def c_text_fn(g):
    n = number_arg(g)
    k = g.rng.choice(["SUBSTR", "SUBSTR", "INSTR", "LPAD", "RPAD", "REPLACE", "UPPER", "TRIM", "LTRIM", "RTRIM"])
    if k == "SUBSTR":
        start = g.small_lit(-3, 6)
        if g.rng.random() < 0.5:
            e = X.TextFn("SUBSTR", [n, start], lambda s, m: R.substr(s, X.whole(m)))
        else:
            e = X.TextFn("SUBSTR", [n, start, g.small_lit(-1, 8)],
                         lambda s, m, k_: R.substr(s, X.whole(m), X.whole(k_)))
    elif k == "INSTR":
        sub = text_lit(g.rng.choice(["1", "2", "5", "0", ".", "-", "E", "12", "00"]))
        if g.rng.random() < 0.5:
            e = X.TextFn("INSTR", [n, sub], lambda s, t: Decimal(R.instr(s, t)), type_=X.NUM)
        else:
            e = X.TextFn("INSTR", [n, sub, g.small_lit(1, 5)],
                         lambda s, t, p: Decimal(R.instr(s, t, X.whole(p))), type_=X.NUM)
    elif k in ("LPAD", "RPAD"):
        f = R.lpad if k == "LPAD" else R.rpad
        width = g.small_lit(0, 30)
        if g.rng.random() < 0.5:
            e = X.TextFn(k, [n, width], lambda s, w, f=f: f(s, X.whole(w)))
        else:
            e = X.TextFn(k, [n, width, text_lit(g.rng.choice(["*", "0", "ab"]))],
                         lambda s, w, p, f=f: f(s, X.whole(w), p))
    elif k == "REPLACE":
        e = X.TextFn("REPLACE", [n, text_lit(g.rng.choice(["1", "0", ".", "-", "5"])),
                                 text_lit(g.rng.choice(["x", "99", "."]))], R.replace)
    elif k == "UPPER":
        e = X.TextFn("UPPER", [n], lambda s: s.upper())
    elif k == "TRIM":
        e = X.TextFn("TRIM", [n], lambda s: R.null_if_empty(s.strip(" ")))
    else:
        chars = g.rng.choice(["-", "0", "1", "-.", "05"])
        strip = (lambda s, c: R.null_if_empty(s.lstrip(c))) if k == "LTRIM" else \
            (lambda s, c: R.null_if_empty(s.rstrip(c)))
        e = X.TextFn(k, [n, text_lit(chars)], strip)
    return ValueCase("text_fn", e)


def c_to_char(g):
    x = g.arith(g.rng.randint(0, 2))
    r = g.rng.random()
    if r < 0.5:
        e = X.TextFn("TO_CHAR", [x], lambda v: v)
    else:
        model = g.rng.choice(["TM9", "TM", "tm9"])
        e = X.TextFn("TO_CHAR", [x, text_lit(model)], lambda v, m: v)
    return ValueCase("to_char", e, "T" if e.columns() else "DUAL")


def c_to_char_model(g):
    x = g.arith(g.rng.randint(0, 1))
    nines, zeros = g.rng.randint(0, 12), g.rng.randint(1, 3)
    model = "9" * nines + "0" * zeros
    if g.rng.random() < 0.75:
        model += "." + "0" * g.rng.randint(0, 4) + "9" * g.rng.randint(0, 4)
    if g.rng.random() < 0.3:
        model = "FM" + model
    e = X.Fn("TO_CHAR", [x, text_lit(model)], lambda v, m: R.format_fixed(v, m), type_=X.TEXT)
    return ValueCase("to_char_model", e, "T" if e.columns() else "DUAL")


def c_greatest(g):
    name = g.rng.choice(["GREATEST", "LEAST"])
    args = [g.arith(g.rng.randint(0, 1)) for _ in range(g.rng.randint(2, 4))]
    if isinstance(args[0], X.Null):
        args[0] = g.col()
    pick = max if name == "GREATEST" else min
    e = X.Fn(name, args, lambda *v: pick(v))
    return ValueCase("greatest", e, "T" if e.columns() else "DUAL")


def c_alias(g):
    a = g.col()
    r = g.rng.random()
    if r < 0.3:
        return agg_case(g, "alias", alias=True)
    if r < 0.45:
        return order_case(g, "alias", g.with_col(g.rng.randint(0, 2)), alias=True)
    if r < 0.6:
        e = X.CaseSearched([(X.Cmp("=", X.Lit("1", Decimal(1)), X.Lit("0", Decimal(0))), X.Null())], a)
    elif r < 0.75:
        e = X.Decode(a, [(g.search_value(a), a)])
    elif r < 0.85:
        e = X.Nvl(a, g.lit())
    else:
        e = X.Coalesce([a, g.col(), g.lit()])
    return ValueCase("alias", e, alias=True)


def c_float(g):
    if g.rng.random() < 0.2:
        return order_case(g, "float", X.Col(g.rng.choice(["F", "F2"]), "FLOAT"), "TF", g.ep.tf_rows)
    # The arith shapes over the FLOAT columns.
    g.pool = [("F", 1), ("F2", 1)]
    e = g.with_col(g.rng.randint(0, 2))
    return ValueCase("float", e, "TF")


# --- query classes ------------------------------------------------------------------------------

def id_rows(ids):
    return [(i,) for i in ids]


def where_case(g, cls, cond, source="T"):
    if source == "DUAL":
        out = X.outcome(cond, {})
        code = single_error([out])
        sql = f"select 'y' from DUAL where {cond.sql()}"
        if code:
            return QueryCase(cls, [(sql, Expect("error", code=code))])
        rows = [("y",)] if out[1] is True else []
        return QueryCase(cls, [(sql, Expect("rows", rows, "set", [X.TEXT]))])
    outs = [(row["ID"], X.outcome(cond, row)) for row in g.ep.rows]
    code = single_error([o for _, o in outs])
    sql = f"select ID from T where {cond.sql()}"
    if code:
        return QueryCase(cls, [(sql, Expect("error", code=code))])
    ids = [i for i, o in outs if o[1] is True]
    return QueryCase(cls, [(sql, Expect("rows", id_rows(ids), "set", [X.NUM]))])


def c_where_cmp(g):
    return where_case(g, "where_cmp", g.compound_cond(kinds=("cmp",)))


def c_where_between(g):
    return where_case(g, "where_between", g.cond(kinds=("between",)))


def c_where_in_list(g):
    return where_case(g, "where_in_list", g.cond(kinds=("in",)))


def c_where_in_sub(g):
    sub = g.subquery()
    r = g.rng.random()
    neg = g.rng.random() < 0.35
    if r < 0.3:
        # A literal or a scalar subquery on the left, from DUAL.
        if g.rng.random() < 0.6:
            left = g.lit_of(g.rng.choice([v for v in g.ep.t2 if v is not None] or [Decimal(7)])) or g.lit()
        else:
            vals = [v for v in g.ep.t2 if v is not None]
            agg = g.rng.choice(["MAX", "MIN"])
            left = X.Lit(f"(select {agg}(V) from T2)", (max if agg == "MAX" else min)(vals) if vals else None)
        if g.rng.random() < 0.7:
            cond = X.InSub(left, sub, neg)
        else:
            items = [g.lit_of(v) or g.lit() for v in g.ep.t2[:3]]
            cond = X.InList(left, items, neg)
        return where_case(g, "where_in_sub", cond, "DUAL")
    left = g.col() if r < 0.75 else g.with_col(1)
    return where_case(g, "where_in_sub", X.InSub(left, sub, neg))


def c_where_any_all(g):
    sub = g.subquery()
    op = g.rng.choice(["=", "<>", "<", "<=", ">", ">="])
    quant = g.rng.choice(["ANY", "SOME", "ALL"])
    left = g.col() if g.rng.random() < 0.8 else g.with_col(1)
    return where_case(g, "where_any_all", X.Quantified(op, quant, left, sub))


def c_where_literal(g):
    return where_case(g, "where_literal", g.compound_cond(cols=False, kinds=("cmp", "between", "in")), "DUAL")


# Aggregates: SUM and AVG round at each addition, in an order the engine
# chooses, so a sum is tested only where every partial sum is exact.
def exact_sum(values):
    if not values:
        return None
    low = min(v.as_tuple().exponent for v in values)
    bound = sum((R.EXACT.abs(v) for v in values), Decimal(0))
    if bound >= Decimal((0, (1,), low + R.DIGITS)):
        raise R.Undecided("partial sums may round")
    return R.fit(sum(values, Decimal(0)))


AGGS = ["COUNT(*)", "COUNT", "MIN", "MAX", "SUM", "AVG"]


def aggregate(name, values):
    vals = [v for v in values if v is not None]
    if name == "COUNT(*)":
        return Decimal(len(values))
    if name == "COUNT":
        return Decimal(len(vals))
    if not vals:
        return None
    if name == "MIN":
        return min(vals)
    if name == "MAX":
        return max(vals)
    s = exact_sum(vals)
    return s if name == "SUM" else R.div(s, Decimal(len(vals)))


def agg_expr(g):
    for _ in range(10):
        e = g.arith(g.rng.randint(0, 1)) if g.rng.random() < 0.5 else g.col()
        if e.columns():
            return e
    return g.col()


def agg_items(g, e, alias):
    names = g.rng.sample(AGGS, g.rng.randint(1, 4))
    sqls = []
    for i, n in enumerate(names):
        s = "COUNT(*)" if n == "COUNT(*)" else f"{n}({e.sql()})"
        if alias:
            s += f" as {g.rng.choice(['M', 'X', 'A' + str(i)])}{i}"
        sqls.append(s)
    return names, sqls


def values_over(e, rows):
    outs = [X.outcome(e, r) for r in rows]
    code = single_error(outs)
    return code, [o[1] for o in outs]


def agg_case(g, cls, alias=False):
    e = agg_expr(g)
    names, sqls = agg_items(g, e, alias)
    where, rows = "", g.ep.rows
    if g.rng.random() < 0.3:
        c = g.cond(kinds=("cmp", "between"), depth=0)
        outs = [X.outcome(c, r) for r in rows]
        if single_error(outs):
            raise R.Undecided("error in the filter")
        rows = [r for r, o in zip(rows, outs) if o[1] is True]
        where = f" where {c.sql()}"
    sql = f"select {', '.join(sqls)} from T{where}"
    code, vals = values_over(e, rows)
    if code and names != ["COUNT(*)"]:
        return QueryCase(cls, [(sql, Expect("error", code=code))])
    row = tuple(aggregate(n, vals) for n in names)
    return QueryCase(cls, [(sql, Expect("rows", [row], "ordered", [X.NUM] * len(names)))])


def c_agg(g):
    return agg_case(g, "agg")


def c_agg_group(g):
    r = g.rng.random()
    if r < 0.5:
        key = X.Col("G", "INTEGER")
    elif r < 0.75:
        key = g.col([("N3", 2), ("Q", 1), ("I", 1)])
    else:
        key = X.Fn("TRUNC", [X.Bin("/", X.Col("N3", "NUMBER"), X.Lit("4", Decimal(4)))], R.trunc_places)
    e = agg_expr(g)
    names, sqls = agg_items(g, e, False)
    groups = {}
    for row in g.ep.rows:
        k = key.ev(row)
        groups.setdefault(k, []).append(row)
    having, having_sql = None, ""
    if g.rng.random() < 0.3:
        having = g.rng.choice(["COUNT(*)", "MIN", "MAX"])
        bound = g.lit_of(g.row_value(e))
        if bound is None or isinstance(bound, X.Null):
            bound = g.small_lit()
        having_sql = (" having COUNT(*) > 1" if having == "COUNT(*)" else
                      f" having {having}({e.sql()}) >= {bound.sql()}")
    sql = f"select {key.sql()}, {', '.join(sqls)} from T group by {key.sql()}{having_sql}"
    code, _ = values_over(e, g.ep.rows)
    if code and (names != ["COUNT(*)"] or having in ("MIN", "MAX")):
        return QueryCase("agg_group", [(sql, Expect("error", code=code))])
    out = []
    for k, rows in groups.items():
        _, vals = values_over(e, rows)
        if having == "COUNT(*)" and len(rows) <= 1:
            continue
        if having in ("MIN", "MAX"):
            h = aggregate(having, vals)
            if h is None or not h >= bound.value:
                continue
        out.append((k,) + tuple(aggregate(n, vals) for n in names))
    return QueryCase("agg_group", [(sql, Expect("rows", out, "set", [X.NUM] * (1 + len(names))))])


def sort_ids(rows, keys, desc, nulls_first):
    """(row, key) pairs in ORDER BY key [DESC] [NULLS ...], ID order."""
    pairs = list(zip(rows, keys))
    nulls = sorted([p for p in pairs if p[1] is None], key=lambda p: p[0]["ID"])
    vals = sorted([p for p in pairs if p[1] is not None], key=lambda p: p[0]["ID"])
    vals.sort(key=lambda p: p[1], reverse=desc)   # stable: ID ascending among equal keys
    return nulls + vals if nulls_first else vals + nulls


def order_case(g, cls, e, source="T", rows=None, nulls=False, alias=False):
    rows = g.ep.rows if rows is None else rows
    code, keys = values_over(e, rows)
    desc = g.rng.random() < 0.4
    spec = " DESC" if desc else ""
    nulls_first = desc
    if nulls and g.rng.random() < 0.4:
        nulls_first = g.rng.random() < 0.5
        spec += " NULLS FIRST" if nulls_first else " NULLS LAST"
    with_value = g.rng.random() < 0.5
    if not nulls:
        where = f" where {e.sql()} IS NOT NULL"
        kept = [(r, k) for r, k in zip(rows, keys) if k is not None]
        rows, keys = [r for r, _ in kept], [k for _, k in kept]
    else:
        where = ""
    if alias:
        with_value = True
        sql = f"select ID, {e.sql()} as K from {source}{where} order by K{spec}, ID"
    elif with_value:
        sql = f"select ID, {e.sql()} from {source}{where} order by {e.sql()}{spec}, ID"
    else:
        sql = f"select ID from {source}{where} order by {e.sql()}{spec}, ID"
    if code:
        return QueryCase(cls, [(sql, Expect("error", code=code))])
    ordered = sort_ids(rows, keys, desc, nulls_first)
    if with_value:
        out = [(r["ID"], v) for r, v in ordered]
        return QueryCase(cls, [(sql, Expect("rows", out, "ordered", [X.NUM, X.NUM]))])
    return QueryCase(cls, [(sql, Expect("rows", [(r["ID"],) for r, _ in ordered], "ordered", [X.NUM]))])


def c_order_by(g):
    return order_case(g, "order_by", g.with_col(g.rng.randint(0, 2)))


def c_order_nulls(g):
    for _ in range(10):
        e = g.with_col(g.rng.randint(0, 1))
        try:
            _, keys = values_over(e, g.ep.rows)
        except R.Undecided:
            continue
        if None in keys:
            return order_case(g, "order_nulls", e, nulls=True)
    raise R.Undecided("no NULL to order")


def c_distinct(g):
    e = g.with_col(g.rng.randint(0, 1)) if g.rng.random() < 0.6 else g.col()
    code, vals = values_over(e, g.ep.rows)
    sql = f"select distinct {e.sql()} from T"
    if code:
        return QueryCase("distinct", [(sql, Expect("error", code=code))])
    return QueryCase("distinct", [(sql, Expect("rows", [(v,) for v in set(vals)], "set", [X.NUM]))])


def c_union(g):
    a = g.with_col(g.rng.randint(0, 1)) if g.rng.random() < 0.5 else g.col()
    b = g.with_col(g.rng.randint(0, 1)) if g.rng.random() < 0.5 else g.col()
    op = g.rng.choice(["UNION", "UNION", "UNION ALL", "INTERSECT", "MINUS"])
    ca, va = values_over(a, g.ep.rows)
    cb, vb = values_over(b, g.ep.rows)
    sql = f"select {a.sql()} from T {op} select {b.sql()} from T"
    if ca or cb:
        if ca and cb and ca != cb:
            raise R.Undecided("two errors")
        return QueryCase("union", [(sql, Expect("error", code=ca or cb))])
    if op == "UNION ALL":
        return QueryCase("union", [(sql, Expect("rows", [(v,) for v in va + vb], "multiset", [X.NUM]))])
    sa, sb = set(va), set(vb)
    res = sa | sb if op == "UNION" else (sa & sb if op == "INTERSECT" else sa - sb)
    return QueryCase("union", [(sql, Expect("rows", [(v,) for v in res], "set", [X.NUM]))])


def c_union_literal(g):
    exprs = [g.arith(g.rng.randint(0, 2), cols=False) for _ in range(g.rng.randint(2, 4))]
    outs = [X.outcome(e, {}) for e in exprs]
    if single_error(outs):
        raise R.Undecided("error in a branch")
    vals = [o[1] for o in outs]
    inner = " union all ".join(f"select {e.sql()}{' X' if i == 0 else ''} from DUAL" for i, e in enumerate(exprs))
    r = g.rng.random()
    if r < 0.35:
        desc = g.rng.random() < 0.4
        sql = f"select X from ({inner}) order by X{' DESC' if desc else ''}"
        nn = sorted([v for v in vals if v is not None], reverse=desc)
        nulls = [v for v in vals if v is None]
        out = nulls + nn if desc else nn + nulls
        return QueryCase("union_literal", [(sql, Expect("rows", [(v,) for v in out], "ordered", [X.NUM]))])
    if r < 0.7:
        sql = f"select MAX(X), MIN(X), COUNT(X) from ({inner})"
        nn = [v for v in vals if v is not None]
        row = (max(nn) if nn else None, min(nn) if nn else None, Decimal(len(nn)))
        return QueryCase("union_literal", [(sql, Expect("rows", [row], "ordered", [X.NUM] * 3))])
    sql = f"select distinct X from ({inner})"
    return QueryCase("union_literal", [(sql, Expect("rows", [(v,) for v in set(vals)], "set", [X.NUM]))])


def c_ctas(g):
    makers = [c_arith, c_round_trunc, c_cast_number, c_cast_varchar, c_nvl, c_decode, c_case_searched,
              c_text_concat, c_mod, c_unary_fn]
    exprs = []
    for _ in range(g.rng.randint(1, 3)):
        r = g.rng.random()
        if r < 0.2:
            e = g.col([("P", 1), ("Q", 1), ("N1", 1), ("N3", 1)])
        else:
            e = g.rng.choice(makers)(g).expr
        if not e.columns():
            e = X.Nvl(e, g.col()) if e.type == X.NUM else X.Concat(e, g.col())
        exprs.append(e)
    rows = []
    for row in g.ep.rows:
        vals = []
        for e in exprs:
            o = X.outcome(e, row)
            if o[0] == "e":
                raise R.Undecided("an error in CREATE TABLE AS")
            vals.append(o[1])
        rows.append((row["ID"],) + tuple(vals))
    names = [f"C{i + 1}" for i in range(len(exprs))]
    create = "create table ZC as select ID, " + ", ".join(f"{e.sql()} {n}" for e, n in zip(exprs, names)) + " from T"
    types = [X.NUM] + [e.type for e in exprs]
    described = [(n,) + e.ctas_type() for e, n in zip(exprs, names)]
    steps = [
        (create, Expect("empty")),
        ("select ID, " + ", ".join(names) + " from ZC", Expect("rows", rows, "set", types)),
        ("select COLUMN_NAME, DATA_TYPE, DATA_PRECISION, DATA_SCALE, DATA_LENGTH from USER_TAB_COLUMNS "
         "where TABLE_NAME = 'ZC' and COLUMN_NAME <> 'ID' order by COLUMN_ID",
         Expect("rows", described, "ordered", [X.TEXT, X.TEXT, X.NUM, X.NUM, X.NUM])),
        ("drop table ZC purge", Expect("empty")),
    ]
    return QueryCase("ctas", steps)


def c_grouping(g):
    """GROUP BY's rules: a whole number there is a constant (one group), and
    a column neither grouped nor aggregated is refused, in the select list,
    HAVING and ORDER BY alike."""
    other = g.rng.choice(["N1", "N3", "P", "I"])
    n = len(g.ep.rows)
    groups = {}
    for row in g.ep.rows:
        groups.setdefault(row["G"], []).append(row)
    r = g.rng.random()
    if r < 0.2:
        k = g.rng.randint(1, 3)
        return QueryCase("grouping", [(f"select COUNT(*) from T group by {k}",
                                       Expect("rows", [(Decimal(n),)], "ordered", [X.NUM]))])
    if r < 0.3:
        return QueryCase("grouping", [(f"select G, COUNT(*) from T group by {g.rng.randint(1, 2)}",
                                       Expect("error", code=NOT_GROUPED))])
    if r < 0.45:
        return QueryCase("grouping", [(f"select {other}, COUNT(*) from T group by G",
                                       Expect("error", code=NOT_GROUPED))])
    if r < 0.55:
        return QueryCase("grouping", [(f"select {other}, COUNT(*) from T",
                                       Expect("error", code=NOT_SINGLE_GROUP))])
    if r < 0.65:
        return QueryCase("grouping", [(f"select G, COUNT(*) from T group by G having {other} > 0",
                                       Expect("error", code=NOT_GROUPED))])
    if r < 0.75:
        return QueryCase("grouping", [(f"select G, COUNT(*) from T group by G order by {other}",
                                       Expect("error", code=NOT_GROUPED))])
    # An expression of the grouped column is grouped too.
    lit = g.small_lit(1, 9)
    op = g.rng.choice("+-*")
    rows = [(None if k is None else X._OPS[op](k, lit.value), Decimal(len(v))) for k, v in groups.items()]
    return QueryCase("grouping", [(f"select G {op} {lit.sql()}, COUNT(*) from T group by G",
                                   Expect("rows", rows, "set", [X.NUM, X.NUM]))])


NOT_GROUPED = 979
NOT_SINGLE_GROUP = 937
CHECK_VIOLATED = 2290


def check_condition(g, x):
    """A CHECK condition over the NUMBER column x: numeric or over its text."""
    r = g.rng.random()
    if r < 0.4:
        return g.cond(kinds=("cmp", "between", "in"), depth=1)
    text = g.rng.choice(["1", "2", "-", ".", "12", "5"])
    if r < 0.6:
        k = len(text)
        left = X.TextFn("SUBSTR", [x, X.Lit("1", Decimal(1)), X.Lit(str(k), Decimal(k))],
                        lambda s, a, b: R.substr(s, X.whole(a), X.whole(b)))
        return X.Cmp(g.rng.choice(["=", "<>"]), left, text_lit(text))
    if r < 0.75:
        n = g.rng.randint(1, 12)
        return X.Cmp(g.rng.choice(["<", ">="]), X.TextFn("LENGTH", [x], lambda s: Decimal(len(s)), type_=X.NUM),
                     X.Lit(str(n), Decimal(n)))
    if r < 0.9:
        # The text of a value some row has, through CAST.
        v = g.row_value(x)
        t = R.text(v) if v is not None else "1"
        return X.Cmp(g.rng.choice(["=", "<>"]), X.Cast(x, "VARCHAR2", length=40), text_lit(t))
    return X.Cmp("=", X.TextFn("INSTR", [x, text_lit(text)], lambda s, t: Decimal(R.instr(s, t)), type_=X.NUM),
                 X.Lit("0", Decimal(0)))


class CheckTable:
    """The rows a CHECK class case writes into its one-column table KC."""

    def __init__(self, rows):
        self.rows = rows

    def column_decl(self, name):
        return "NUMBER"


def c_check(g):
    """CHECK constraints over a NUMBER column: each INSERT passes when the
    condition is true or unknown, else ZDL-02290."""
    name = g.rng.choice(["N1", "N2", "N3", "I"])
    texts = [t[name] for t in g.ep.texts]
    view = CheckTable([{"ID": Decimal(i + 1), "X": None if t is None else R.value_of_text(t)}
                       for i, t in enumerate(texts)])
    h = Gen(g.rng, view, g.literals)
    h.pool = [("X", 1)]
    cond = check_condition(h, X.Col("X", "NUMBER"))
    steps = [(f"create table KC (X NUMBER check ({cond.sql()}))", Expect("empty"))]
    kept = []
    for row in g.rng.sample(view.rows, 5):
        text, v = texts[int(row["ID"]) - 1], row["X"]
        o = X.outcome(cond, row)
        sql = f"insert into KC values ({D.quote(text)})"
        if o[0] == "e":
            steps.append((sql, Expect("error", code=o[1])))
        elif o[1] is False:
            steps.append((sql, Expect("error", code=CHECK_VIOLATED)))
        else:
            steps.append((sql, Expect("empty")))
            kept.append((v,))
    steps.append(("select X from KC", Expect("rows", kept, "multiset", [X.NUM])))
    steps.append(("drop table KC purge", Expect("empty")))
    return QueryCase("check", steps)


class Class:
    def __init__(self, name, make, doc, parsed=True, needs_float=False):
        self.name, self.make, self.doc, self.parsed, self.needs_float = name, make, doc, parsed, needs_float


CLASSES = {c.name: c for c in [
    Class("literal", c_literal, "numeric literals of every shape read back exactly"),
    Class("arith", c_arith, "+ - * / and unary minus over columns and literals"),
    Class("arith_literal", c_arith_literal, "+ - * / over literals only, from DUAL"),
    Class("negate_literal", c_negate_literal, "unary minus over parenthesised literal expressions"),
    Class("round_trunc", c_round_trunc, "ROUND and TRUNC with and without places"),
    Class("mod", c_mod, "MOD, zero divisors included"),
    Class("unary_fn", c_unary_fn, "CEIL, FLOOR, ABS, SIGN"),
    Class("power", c_power, "POWER with whole exponents"),
    Class("sqrt", c_sqrt, "SQRT"),
    Class("nvl", c_nvl, "NVL, NVL2, COALESCE, NULLIF"),
    Class("null_branch", c_null_branch, "NVL, NVL2, COALESCE with a bare NULL first; CASE with a NULL first result"),
    Class("decode", c_decode, "DECODE"),
    Class("case_simple", c_case_simple, "CASE x WHEN ... THEN ... END"),
    Class("case_searched", c_case_searched, "CASE WHEN condition THEN ... END"),
    Class("cast_number", c_cast_number, "CAST AS NUMBER, NUMBER(p), NUMBER(p,s), INTEGER"),
    Class("cast_varchar", c_cast_varchar, "CAST AS VARCHAR2(n) of numbers"),
    Class("text_concat", c_text_concat, "|| and LENGTH over NUMBER values"),
    Class("text_fn", c_text_fn, "SUBSTR, INSTR, LPAD, RPAD, REPLACE, UPPER, TRIM, LTRIM, RTRIM over NUMBER values"),
    Class("to_char", c_to_char, "TO_CHAR of a number without a model and with TM9"),
    Class("to_char_model", c_to_char_model, "TO_CHAR of a number with a 9/0 model"),
    Class("greatest", c_greatest, "GREATEST and LEAST"),
    Class("alias", c_alias, "aggregates, CASE, DECODE, NVL, COALESCE and ORDER BY items under an AS alias"),
    Class("float", c_float, "FLOAT columns through INSERT ... SELECT, UPDATE, SELECT, arithmetic and ORDER BY",
          needs_float=True),
    Class("where_cmp", c_where_cmp, "= <> != < <= > >= in WHERE, with AND, OR, NOT"),
    Class("where_between", c_where_between, "[NOT] BETWEEN in WHERE"),
    Class("where_in_list", c_where_in_list, "[NOT] IN (list) in WHERE"),
    Class("where_in_sub", c_where_in_sub, "[NOT] IN (subquery), literals and scalar subqueries on the left"),
    Class("where_any_all", c_where_any_all, "= ANY, SOME, ALL (subquery)", parsed=False),
    Class("where_literal", c_where_literal, "comparisons of literal-only expressions"),
    Class("agg", c_agg, "COUNT, MIN, MAX, SUM, AVG without GROUP BY"),
    Class("agg_group", c_agg_group, "aggregates with GROUP BY and HAVING"),
    Class("order_by", c_order_by, "ORDER BY expressions, ASC and DESC"),
    Class("order_nulls", c_order_nulls, "ORDER BY over NULLs: NULLS LAST ascending, FIRST descending"),
    Class("distinct", c_distinct, "SELECT DISTINCT of expressions"),
    Class("union", c_union, "UNION, UNION ALL, INTERSECT, MINUS of expressions"),
    Class("union_literal", c_union_literal, "ORDER BY, MAX, MIN, DISTINCT over a UNION ALL of literal expressions"),
    Class("grouping", c_grouping, "GROUP BY a whole number (a constant), columns neither grouped nor aggregated"),
    Class("check", c_check, "CHECK constraints over a NUMBER column, numeric, through its text and CAST"),
    Class("ctas", c_ctas, "CREATE TABLE AS SELECT of expressions, read back: values and described types"),
]}


def make_case(cls, rng, epoch, literals):
    """A case of the class, retrying where the reference is undecided."""
    g = Gen(rng, epoch, literals)
    last = None
    for _ in range(60):
        try:
            case = CLASSES[cls].make(g)
            if isinstance(case, ValueCase):
                finish_value(case, epoch, rng)
            return case
        except R.Undecided as e:
            last = e
    raise RuntimeError(f"class {cls}: no decided case in 60 tries ({last})")
