"""Expression trees of the differential test: each node writes its SQL and
computes its expected value through the reference (numref).

A node's value is a Decimal (NUMBER), a str (text), True/False (a condition)
or None (NULL, or a condition's unknown).  `ev(row)` raises numref.ZdlError
for the error the dialect answers and numref.Undecided where the answer
depends on what the dialect leaves open: the order operands are evaluated
in, or an error inside a branch that is not taken (a server may evaluate
NVL's second argument, SQLite does not).  Strict nodes (operators and plain
functions) evaluate every operand; an error in one of them is the node's
error even beside a NULL.
"""
from decimal import Decimal

import numref as R

NUM, TEXT, BOOL = "num", "text", "bool"


class Node:
    type = NUM

    def kids(self):
        return ()

    def columns(self):
        out = set()
        for k in self.kids():
            out |= k.columns()
        return out

    def nodes(self):
        """This node and every node under it, parents first."""
        yield self
        for k in self.kids():
            yield from k.nodes()

    def ctas_type(self):
        """(data type, precision, scale, length) a table made from this
        expression describes; ANY where the dialect is not checked."""
        return ("NUMBER", ANY, ANY, ANY) if self.type == NUM else ("VARCHAR2", ANY, ANY, ANY)


class _Any:
    def __repr__(self):
        return "*"


ANY = _Any()


def strict(kids, row):
    """Values of every operand: an error of one is the result, two different
    errors leave the result to evaluation order."""
    vals, err, undecided = [], None, False
    for k in kids:
        try:
            vals.append(k.ev(row))
        except R.Undecided:
            undecided = True
            vals.append(None)
        except R.ZdlError as e:
            if err is not None and err.code != e.code:
                undecided = True
            err = err or e
            vals.append(None)
    if undecided:
        raise R.Undecided("operands")
    if err is not None:
        raise err
    return vals


def outcome(node, row):
    """('v', value) or ('e', code); Undecided passes through."""
    try:
        return ("v", node.ev(row))
    except R.ZdlError as e:
        return ("e", e.code)


def lazy(taken, others, row):
    """A branching node: the taken branch's value or error; an error in a
    branch not taken may or may not be raised, so it leaves the result open."""
    for k in others:
        try:
            k.ev(row)
        except R.ZdlError:
            raise R.Undecided("error in a branch not taken")
    return taken.ev(row) if taken is not None else None


# --- leaves ------------------------------------------------------------------------

class Col(Node):
    def __init__(self, name, decl, type_=NUM):
        self.name, self.decl, self.type = name, decl, type_

    def sql(self):
        return self.name

    def ev(self, row):
        return row[self.name]

    def columns(self):
        return {self.name}

    def ctas_type(self):
        if self.decl.startswith("NUMBER("):
            p, s = self.decl[7:-1].split(",")
            return ("NUMBER", Decimal(p), Decimal(s), ANY)
        return ("NUMBER", ANY, ANY, ANY)


class Lit(Node):
    def __init__(self, text, value, type_=NUM):
        self.text, self.value, self.type = text, value, type_

    def sql(self):
        if self.type == TEXT:
            return "'" + self.text.replace("'", "''") + "'"
        return self.text

    def ev(self, row):
        return self.value


class Null(Node):
    def sql(self):
        return "NULL"

    def ev(self, row):
        return None


# --- arithmetic -----------------------------------------------------------------------

_PREC = {"+": 1, "-": 1, "*": 2, "/": 2}
_OPS = {"+": R.add, "-": R.sub, "*": R.mul, "/": R.div}


class Bin(Node):
    def __init__(self, op, a, b, minimal=False):
        self.op, self.a, self.b, self.minimal = op, a, b, minimal

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        if not self.minimal:
            def wrapped(k):
                s = k.sql()
                return "(" + s + ")" if isinstance(k, Bin) and k.minimal else s
            return f"({wrapped(self.a)} {self.op} {wrapped(self.b)})"
        # Only the parentheses precedence needs: a right operand of the same
        # precedence keeps them (a - (b - c), and a + (b + c) rounds apart
        # from (a + b) + c).
        def side(k, right):
            s = k.sql()
            if isinstance(k, Bin) and k.minimal and (_PREC[k.op] < _PREC[self.op] or
                                                     (right and _PREC[k.op] == _PREC[self.op])):
                return "(" + s + ")"
            return s
        return f"{side(self.a, False)} {self.op} {side(self.b, True)}"

    def ev(self, row):
        a, b = strict(self.kids(), row)
        if a is None or b is None:
            return None
        return _OPS[self.op](a, b)


class Neg(Node):
    def __init__(self, a, parens=False):
        self.a, self.parens = a, parens

    def kids(self):
        return (self.a,)

    def sql(self):
        s = self.a.sql()
        if self.parens or s.startswith("-") or isinstance(self.a, Bin) and self.a.minimal:
            return "-(" + s + ")"
        return "-" + s

    def ev(self, row):
        (a,) = strict(self.kids(), row)
        return None if a is None else R.neg(a)


class Fn(Node):
    """A strict function: NULL in, NULL out; `impl` takes the values."""

    def __init__(self, name, args, impl, type_=NUM, null_in=True):
        self.name, self.args, self.impl, self.type, self.null_in = name, list(args), impl, type_, null_in

    def kids(self):
        return tuple(self.args)

    def sql(self):
        return f"{self.name}({', '.join(a.sql() for a in self.args)})"

    def ev(self, row):
        vals = strict(self.args, row)
        if self.null_in and any(v is None for v in vals):
            return None
        return self.impl(*vals)


def whole(d):
    """An integer argument (places, a length): the generator writes whole ones."""
    return int(d)


# --- NULL handling and branches ----------------------------------------------------------

class Nvl(Node):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.type = a.type

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        return f"NVL({self.a.sql()}, {self.b.sql()})"

    def ev(self, row):
        a = self.a.ev(row)
        if a is None:
            return self.b.ev(row)
        lazy(None, [self.b], row)
        return a


class Nvl2(Node):
    def __init__(self, a, b, c):
        self.a, self.b, self.c = a, b, c

    def kids(self):
        return (self.a, self.b, self.c)

    def sql(self):
        return f"NVL2({self.a.sql()}, {self.b.sql()}, {self.c.sql()})"

    def ctas_type(self):
        # Nothing but NULLs to give: a type no value decides, not checked.
        if isinstance(self.b, Null) and isinstance(self.c, Null):
            return (ANY, ANY, ANY, ANY)
        return super().ctas_type()

    def ev(self, row):
        a = self.a.ev(row)
        taken, other = (self.b, self.c) if a is not None else (self.c, self.b)
        return lazy(taken, [other], row)


class Coalesce(Node):
    def __init__(self, args):
        self.args = list(args)

    def kids(self):
        return tuple(self.args)

    def sql(self):
        return f"COALESCE({', '.join(a.sql() for a in self.args)})"

    def ev(self, row):
        first = self.args[0].ev(row)
        if first is not None:
            lazy(None, self.args[1:], row)
            return first
        for i, a in enumerate(self.args[1:], 1):
            v = a.ev(row)
            if v is not None:
                lazy(None, self.args[i + 1:], row)
                return v
        return None


class Nullif(Node):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        return f"NULLIF({self.a.sql()}, {self.b.sql()})"

    def ev(self, row):
        a, b = strict(self.kids(), row)
        if a is not None and b is not None and a == b:
            return None
        return a


class Decode(Node):
    """DECODE(sel, s1, r1, ..., [default]): NULL matches NULL."""

    def __init__(self, sel, pairs, default=None):
        self.sel, self.pairs, self.default = sel, pairs, default

    def kids(self):
        out = [self.sel]
        for s, r in self.pairs:
            out += [s, r]
        if self.default is not None:
            out.append(self.default)
        return tuple(out)

    def sql(self):
        parts = [self.sel.sql()]
        for s, r in self.pairs:
            parts += [s.sql(), r.sql()]
        if self.default is not None:
            parts.append(self.default.sql())
        return f"DECODE({', '.join(parts)})"

    def ev(self, row):
        sel = self.sel.ev(row)
        results = [r for _, r in self.pairs] + ([self.default] if self.default is not None else [])
        # The search values are compared in order up to the first match: an
        # error in any of them is left open.
        lazy(None, [s for s, _ in self.pairs], row)
        taken = self.default
        for s, r in self.pairs:
            v = s.ev(row)
            if (v is None and sel is None) or (v is not None and sel is not None and v == sel):
                taken = r
                break
        return lazy(taken, [r for r in results if r is not taken], row)


class CaseSimple(Node):
    """CASE sel WHEN w THEN r ... [ELSE d] END: NULL matches nothing."""

    def __init__(self, sel, whens, default=None):
        self.sel, self.whens, self.default = sel, whens, default

    def kids(self):
        out = [self.sel]
        for w, r in self.whens:
            out += [w, r]
        if self.default is not None:
            out.append(self.default)
        return tuple(out)

    def sql(self):
        s = f"CASE {self.sel.sql()}"
        for w, r in self.whens:
            s += f" WHEN {w.sql()} THEN {r.sql()}"
        if self.default is not None:
            s += f" ELSE {self.default.sql()}"
        return s + " END"

    def ev(self, row):
        sel = self.sel.ev(row)
        lazy(None, [w for w, _ in self.whens], row)
        taken = self.default
        for w, r in self.whens:
            v = w.ev(row)
            if sel is not None and v is not None and v == sel:
                taken = r
                break
        results = [r for _, r in self.whens] + ([self.default] if self.default is not None else [])
        return lazy(taken, [r for r in results if r is not taken], row)


class CaseSearched(Node):
    def __init__(self, whens, default=None):
        self.whens, self.default = whens, default

    def kids(self):
        out = []
        for c, r in self.whens:
            out += [c, r]
        if self.default is not None:
            out.append(self.default)
        return tuple(out)

    def sql(self):
        s = "CASE"
        for c, r in self.whens:
            s += f" WHEN {c.sql()} THEN {r.sql()}"
        if self.default is not None:
            s += f" ELSE {self.default.sql()}"
        return s + " END"

    def ev(self, row):
        taken = self.default
        conds = [c for c, _ in self.whens]
        for c, r in self.whens:
            try:
                v = c.ev(row)
            except R.ZdlError:
                raise R.Undecided("error in a WHEN condition")
            if v is True:
                taken = r
                break
        lazy(None, conds, row)
        results = [r for _, r in self.whens] + ([self.default] if self.default is not None else [])
        return lazy(taken, [r for r in results if r is not taken], row)


# --- casts and text -------------------------------------------------------------------

class Cast(Node):
    """CAST(a AS NUMBER | NUMBER(p[,s]) | INTEGER | VARCHAR2(n))."""

    def __init__(self, a, target, precision=None, scale=None, length=None):
        self.a, self.target, self.precision, self.scale, self.length = a, target, precision, scale, length
        self.type = TEXT if target == "VARCHAR2" else NUM

    def kids(self):
        return (self.a,)

    def target_sql(self):
        if self.target == "VARCHAR2":
            return f"VARCHAR2({self.length})"
        if self.precision is None:
            return self.target
        if self.scale is None:
            return f"NUMBER({self.precision})"
        return f"NUMBER({self.precision},{self.scale})"

    def sql(self):
        return f"CAST({self.a.sql()} AS {self.target_sql()})"

    def ev(self, row):
        (a,) = strict(self.kids(), row)
        if a is None:
            return None
        if isinstance(a, str):
            try:
                a = R.value_of_text(a)
            except Exception:
                raise R.ZdlError(R.INVALID_NUMBER)
        if self.target == "VARCHAR2":
            t = R.text(a)
            if len(t) > self.length:
                raise R.Undecided("text longer than the cast's length")
            return t
        if self.target == "INTEGER":
            return R.to_precision(a, 38, 0)
        if self.precision is None:
            return a
        return R.to_precision(a, self.precision, self.scale or 0)

    def ctas_type(self):
        if self.target == "VARCHAR2":
            return ("VARCHAR2", ANY, ANY, Decimal(self.length))
        if self.precision is not None:
            return ("NUMBER", Decimal(self.precision), Decimal(self.scale or 0), ANY)
        return ("NUMBER", ANY, ANY, ANY)


def as_text(v):
    """A value where text is wanted: a NUMBER becomes its text."""
    return R.text(v) if isinstance(v, Decimal) else v


class TextFn(Node):
    """A text function over texts and numbers: numbers become their text
    where the function wants text (`text_args` positions)."""
    type = TEXT

    def __init__(self, name, args, impl, text_args=(0,), type_=TEXT):
        self.name, self.args, self.impl, self.text_args, self.type = name, list(args), impl, text_args, type_

    def kids(self):
        return tuple(self.args)

    def sql(self):
        return f"{self.name}({', '.join(a.sql() for a in self.args)})"

    def ev(self, row):
        vals = strict(self.args, row)
        if any(v is None for v in vals):
            return None
        vals = [as_text(v) if i in self.text_args else v for i, v in enumerate(vals)]
        return self.impl(*vals)


class Concat(Node):
    type = TEXT

    def __init__(self, a, b):
        self.a, self.b = a, b

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        return f"({self.a.sql()} || {self.b.sql()})"

    def ev(self, row):
        a, b = strict(self.kids(), row)
        return R.null_if_empty((as_text(a) or "") + (as_text(b) or ""))


# --- conditions ----------------------------------------------------------------------

_CMP = {"=": lambda c: c == 0, "<>": lambda c: c != 0, "!=": lambda c: c != 0,
        "<": lambda c: c < 0, "<=": lambda c: c <= 0, ">": lambda c: c > 0, ">=": lambda c: c >= 0}


def cmp_values(op, a, b):
    if a is None or b is None:
        return None
    return _CMP[op]((a > b) - (a < b))


class Cmp(Node):
    type = BOOL

    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        return f"{self.a.sql()} {self.op} {self.b.sql()}"

    def ev(self, row):
        a, b = strict(self.kids(), row)
        return cmp_values(self.op, a, b)


def tv_and(a, b):
    if a is False or b is False:
        return False
    if a is None or b is None:
        return None
    return True


def tv_or(a, b):
    if a is True or b is True:
        return True
    if a is None or b is None:
        return None
    return False


def tv_not(a):
    return None if a is None else not a


class Between(Node):
    type = BOOL

    def __init__(self, a, lo, hi, negated=False):
        self.a, self.lo, self.hi, self.negated = a, lo, hi, negated

    def kids(self):
        return (self.a, self.lo, self.hi)

    def sql(self):
        return f"{self.a.sql()} {'NOT ' if self.negated else ''}BETWEEN {self.lo.sql()} AND {self.hi.sql()}"

    def ev(self, row):
        a, lo, hi = strict(self.kids(), row)
        r = tv_and(cmp_values(">=", a, lo), cmp_values("<=", a, hi))
        return tv_not(r) if self.negated else r


def in_values(a, values):
    """a IN (values): true on a match, unknown when a NULL might have been one."""
    if a is None:
        return None if values else False
    found, unknown = False, False
    for v in values:
        if v is None:
            unknown = True
        elif v == a:
            found = True
    return True if found else (None if unknown else False)


class InList(Node):
    type = BOOL

    def __init__(self, a, items, negated=False):
        self.a, self.items, self.negated = a, items, negated

    def kids(self):
        return (self.a, *self.items)

    def sql(self):
        return f"{self.a.sql()} {'NOT ' if self.negated else ''}IN ({', '.join(i.sql() for i in self.items)})"

    def ev(self, row):
        a, *vals = strict(self.kids(), row)
        r = in_values(a, vals)
        return tv_not(r) if self.negated else r


class Subquery:
    """A one-column subquery over another table, its rows known beforehand."""

    def __init__(self, sql, values):
        self.sql_text, self.values = sql, values


class InSub(Node):
    type = BOOL

    def __init__(self, a, sub, negated=False):
        self.a, self.sub, self.negated = a, sub, negated

    def kids(self):
        return (self.a,)

    def sql(self):
        return f"{self.a.sql()} {'NOT ' if self.negated else ''}IN ({self.sub.sql_text})"

    def ev(self, row):
        (a,) = strict(self.kids(), row)
        r = in_values(a, self.sub.values) if self.sub.values else False
        return tv_not(r) if self.negated else r


class Quantified(Node):
    """a op ANY|SOME|ALL (subquery)."""
    type = BOOL

    def __init__(self, op, quant, a, sub):
        self.op, self.quant, self.a, self.sub = op, quant, a, sub

    def kids(self):
        return (self.a,)

    def sql(self):
        return f"{self.a.sql()} {self.op} {self.quant} ({self.sub.sql_text})"

    def ev(self, row):
        (a,) = strict(self.kids(), row)
        results = [cmp_values(self.op, a, v) for v in self.sub.values]
        if self.quant == "ALL":
            r = True
            for x in results:
                r = tv_and(r, x)
            return r
        r = False
        for x in results:
            r = tv_or(r, x)
        return r


class Logic(Node):
    """AND / OR: which side runs first is SQLite's choice, so an error on
    either side leaves the result open."""
    type = BOOL

    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b

    def kids(self):
        return (self.a, self.b)

    def sql(self):
        return f"({self.a.sql()} {self.op} {self.b.sql()})"

    def ev(self, row):
        try:
            a, b = self.a.ev(row), self.b.ev(row)
        except R.ZdlError:
            raise R.Undecided("error under AND / OR")
        return tv_and(a, b) if self.op == "AND" else tv_or(a, b)


class Not(Node):
    type = BOOL

    def __init__(self, a):
        self.a = a

    def kids(self):
        return (self.a,)

    def sql(self):
        return f"NOT ({self.a.sql()})"

    def ev(self, row):
        return tv_not(self.a.ev(row))


class IsNull(Node):
    type = BOOL

    def __init__(self, a, negated=False):
        self.a, self.negated = a, negated

    def kids(self):
        return (self.a,)

    def sql(self):
        return f"{self.a.sql()} IS {'NOT ' if self.negated else ''}NULL"

    def ev(self, row):
        (a,) = strict(self.kids(), row)
        return (a is not None) if self.negated else (a is None)
