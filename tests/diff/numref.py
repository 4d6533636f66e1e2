"""The dialect's NUMBER rules, computed exactly with Python's decimal module.

This is the reference of the differential test: it knows nothing of the
engine or of platform/number, only the rules they are meant to follow.

- A NUMBER keeps at most 38 significant digits.  Every operation is computed
  exactly and then rounded once, half away from zero, at the 38th digit
  (division and square root too: Python's decimal rounds them correctly).
- A rounded magnitude at or above 1E+126 is ZDL-01426; one below 1E-130 is
  zero (values just below the boundary are left undecided).
- Division by zero is ZDL-01476; MOD(a, 0) is a; MOD takes the dividend's
  sign (the quotient truncated toward zero) and is exact before its rounding;
  POWER with a whole exponent is the exact power rounded once.
- ROUND and TRUNC keep `places` digits after the point (negative places
  round to tens, hundreds, ...), ROUND half away from zero.
- The text of a number (TO_CHAR without a model, TM9, a NUMBER meeting a text
  function or ||) is the shortest exact positional text without a leading
  zero ("-.5", "123.45"), or the shortest scientific text ("1.5E-70") when
  the positional one would be longer than 64 characters.
- A value that fits no rule here raises Undecided: the generator drops the
  case instead of guessing.
"""
import decimal
from decimal import Context, Decimal, ROUND_CEILING, ROUND_DOWN, ROUND_FLOOR, ROUND_HALF_UP, InvalidOperation

DIGITS = 38
_NO_TRAPS = dict(traps=[], flags=[])
R38 = Context(prec=DIGITS, rounding=ROUND_HALF_UP, Emin=-999999, Emax=999999, **_NO_TRAPS)
# Wide enough that sums, products, powers and remainders of 38-digit values
# in the NUMBER range are exact.
EXACT = Context(prec=3000, rounding=ROUND_HALF_UP, Emin=-999999, Emax=999999,
                traps=[InvalidOperation], flags=[])

# Python's own operators (unary minus, abs, sum) round to the thread's
# context: make it exact, so that only fit() ever rounds.
decimal.setcontext(EXACT.copy())

TOP = Decimal("1E126")
BOTTOM = Decimal("1E-130")
NEAR_BOTTOM = Decimal("1E-132")

# Server error numbers the reference predicts.
DIVISOR_ZERO = 1476
OVERFLOW = 1426
TOO_LARGE = 1438
ARGUMENT_RANGE = 1428
INVALID_NUMBER = 1722

TEXT_LIMIT = 64


class ZdlError(Exception):
    """The statement fails with ZDL-<code>."""

    def __init__(self, code):
        super().__init__(f"ZDL-{code:05d}")
        self.code = code


class Undecided(Exception):
    """The dialect's answer is not settled for these operands."""


def fit(x):
    """Rounds an exact result to a NUMBER value, checking the range."""
    r = R38.plus(x)
    a = EXACT.abs(r)
    if a >= TOP:
        raise ZdlError(OVERFLOW)
    if a < BOTTOM:
        if a >= NEAR_BOTTOM:
            raise Undecided("result at the bottom of the range")
        return Decimal(0)
    return r.normalize(EXACT) if r else Decimal(0)


def value_of_text(text):
    """A NUMBER column's value after text is written into it."""
    return fit(EXACT.create_decimal(text))


# --- arithmetic ------------------------------------------------------------------

def add(a, b):
    return fit(EXACT.add(a, b))


def sub(a, b):
    return fit(EXACT.subtract(a, b))


def mul(a, b):
    return fit(EXACT.multiply(a, b))


def div(a, b):
    if b == 0:
        raise ZdlError(DIVISOR_ZERO)
    return fit(R38.divide(a, b))


def neg(a):
    return fit(EXACT.minus(a))


def mod(a, b):
    if b == 0:
        return a
    return fit(EXACT.remainder(a, b))


def _quantum(places):
    return Decimal((0, (1,), -places))


def round_places(a, places=0):
    return fit(a.quantize(_quantum(places), rounding=ROUND_HALF_UP, context=EXACT))


def trunc_places(a, places=0):
    return fit(a.quantize(_quantum(places), rounding=ROUND_DOWN, context=EXACT))


def ceil(a):
    return fit(a.to_integral_value(rounding=ROUND_CEILING, context=EXACT))


def floor(a):
    return fit(a.to_integral_value(rounding=ROUND_FLOOR, context=EXACT))


def absolute(a):
    return fit(EXACT.abs(a))


def sign(a):
    return Decimal(0 if a == 0 else (-1 if a < 0 else 1))


def power(x, n):
    """POWER(x, n) for a whole n: the exact power, rounded once."""
    if n == 0:
        return Decimal(1)
    if x == 0:
        if n < 0:
            raise Undecided("zero to a negative power")
        return Decimal(0)
    exact = Decimal(1)
    for _ in range(abs(n)):
        exact = EXACT.multiply(exact, x)
    if n > 0:
        return fit(exact)
    # 1/x^n where x^n itself leaves the range: the dialect's answer is not
    # written down, so such operands are not tested.
    if EXACT.abs(exact) >= TOP or EXACT.abs(exact) < BOTTOM:
        raise Undecided("power leaves the range before its inverse")
    return fit(R38.divide(Decimal(1), exact))


def square_root(a):
    if a < 0:
        raise ZdlError(ARGUMENT_RANGE)
    wide = Context(prec=DIGITS * 3, rounding=ROUND_DOWN, Emin=-999999, Emax=999999, **_NO_TRAPS)
    r = wide.sqrt(a)
    return fit(r)


# --- casts -------------------------------------------------------------------------

def to_precision(a, precision, scale):
    """A value held to NUMBER(precision, scale): rounded at the scale, refused
    when more digits are left than the precision allows."""
    r = round_places(a, scale)
    if r != 0 and EXACT.abs(r) >= Decimal((0, (1,), precision - scale)):
        raise ZdlError(TOO_LARGE)
    return r


# --- text of a number ---------------------------------------------------------------

def text(x):
    """The canonical text of a NUMBER value."""
    if x == 0:
        return "0"
    x = x.normalize(EXACT)
    neg_, digits, exp = x.as_tuple()
    ds = "".join(map(str, digits))
    minus = "-" if neg_ else ""
    if exp >= 0:
        body = ds + "0" * exp
    elif len(ds) > -exp:
        body = ds[:exp] + "." + ds[exp:]
    else:
        body = "." + "0" * (-exp - len(ds)) + ds
    s = minus + body
    if len(s) <= TEXT_LIMIT:
        return s
    e10 = len(ds) + exp - 1
    mantissa = ds[0] + ("." + ds[1:] if len(ds) > 1 else "")
    return minus + mantissa + "E" + ("+" if e10 >= 0 else "-") + f"{abs(e10):02d}"


def format_fixed(x, model):
    """TO_CHAR(x, model) for the models [FM] 9..9 0..0 [. 0..0 9..9]: digit
    positions, integer zeros kept from the leftmost '0', one leading sign
    position (blank when positive) unless FM, '#' over the width when the
    integer digits do not fit."""
    fm = model.upper().startswith("FM")
    body = model[2:] if fm else model
    whole, point, frac = body.partition(".")
    if not whole or set(whole) - {"9", "0"} or set(frac) - {"9", "0"}:
        raise ValueError(model)
    zeros = len(whole) - whole.find("0") if "0" in whole else 0
    frac_zeros = len(frac.rstrip("9"))
    places = len(frac)
    width = 1 + len(whole) + (1 + places if point else 0)
    r = x.quantize(_quantum(places), rounding=ROUND_HALF_UP, context=EXACT)
    neg_ = r < 0
    r = EXACT.abs(r)
    ip = int(r.to_integral_value(rounding=ROUND_DOWN))
    fp = EXACT.subtract(r, Decimal(ip))
    digits = str(ip) if ip else ""
    if len(digits) > len(whole):
        if fm:
            raise Undecided("FM model too narrow")
        return "#" * width
    digits = digits.rjust(zeros, "0")
    fraction = ""
    if point:
        fraction = str(int(EXACT.scaleb(fp, places))).rjust(places, "0") if places else ""
        if fm:
            fraction = fraction[:frac_zeros] + fraction[frac_zeros:].rstrip("0")
    if not digits and not (point and places):
        raise Undecided("no digit to print")
    s = ("-" if neg_ and r != 0 else "") + digits + (point + fraction if point else "")
    return s if fm else s.rjust(width)


# --- text functions (character counts; '' is NULL) --------------------------------------

def null_if_empty(s):
    return s if s else None


def substr(s, start, length=None):
    n = len(s)
    if start == 0:
        start = 1
    if start > 0:
        begin = start - 1
    else:
        if -start > n:
            raise Undecided("negative start before the text")
        begin = n + start
    if length is None:
        return null_if_empty(s[begin:])
    if length < 1:
        return None
    return null_if_empty(s[begin:begin + length])


def instr(s, sub_, start=1, occurrence=1):
    pos = start - 1
    for _ in range(occurrence):
        at = s.find(sub_, pos)
        if at < 0:
            return 0
        pos = at + 1
    return pos


def lpad(s, n, pad=" "):
    if n < 1:
        return None
    if len(s) >= n:
        return null_if_empty(s[:n])
    need = n - len(s)
    return (pad * need)[:need] + s


def rpad(s, n, pad=" "):
    if n < 1:
        return None
    if len(s) >= n:
        return null_if_empty(s[:n])
    need = n - len(s)
    return s + (pad * need)[:need]


def replace(s, old, new):
    return null_if_empty(s.replace(old, new or "")) if old else s
