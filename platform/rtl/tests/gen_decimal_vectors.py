#!/usr/bin/env python3
"""Writes DecimalVectors.inc: random decimal operations with their results from Python's exact arithmetic.

Run from this folder after changing the cases: python3 gen_decimal_vectors.py > DecimalVectors.inc
Each line is {op, a, b, n, expected}; expected "overflow" where the result does not fit 128 bits.
  '+' '-' '*' '/'  the operators (division keeps max(scale a, scale b, 6) digits, halves away from zero)
  'd'              a.Divide(b, n, half to even)
  'r'              a.Rescale(n) (halves away from zero)
  'e'              a.Round(n, half to even)
  'p'              Parse(a)
"""
import random
from decimal import Decimal, localcontext
from fractions import Fraction

MAX_SCALE = 18
LIMIT = 2 ** 127


def text(mantissa, scale):
    sign = "-" if mantissa < 0 else ""
    digits = str(abs(mantissa)).rjust(scale + 1, "0")
    return sign + (digits[:-scale] + "." + digits[-scale:] if scale else digits)


def rounded(value, scale, even):
    """Fraction value rounded to a mantissa at scale: halves away from zero or to even."""
    scaled = value * 10 ** scale
    magnitude = abs(scaled)
    whole = magnitude.numerator // magnitude.denominator
    rest = magnitude - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and (not even or whole % 2 == 1)):
        whole += 1
    return -whole if scaled < 0 else whole


def result(mantissa, scale):
    if mantissa >= LIMIT or mantissa < -LIMIT:
        return "overflow"
    return text(mantissa, scale)


def value(mantissa, scale):
    return Fraction(mantissa, 10 ** scale)


def random_operand(rng):
    digits = rng.randint(1, 38)
    mantissa = rng.randint(10 ** (digits - 1), 10 ** digits - 1)
    if digits == 38 and mantissa >= LIMIT:
        mantissa = LIMIT - 1
    if rng.random() < 0.5:
        mantissa = -mantissa
    return mantissa, rng.randint(0, MAX_SCALE)


def main():
    rng = random.Random(20240611)
    lines = []

    def add(op, a, b, n, expected):
        lines.append('{\'%s\', "%s", "%s", %d, "%s"},' % (op, a, b, n, expected))

    for _ in range(150):
        (ma, sa), (mb, sb) = random_operand(rng), random_operand(rng)
        scale = max(sa, sb)
        exact = value(ma, sa) + value(mb, sb)
        add('+', text(ma, sa), text(mb, sb), 0, result(rounded(exact, scale, False), scale))
        exact = value(ma, sa) - value(mb, sb)
        add('-', text(ma, sa), text(mb, sb), 0, result(rounded(exact, scale, False), scale))
    for _ in range(300):
        (ma, sa), (mb, sb) = random_operand(rng), random_operand(rng)
        if rng.random() < 0.5:  # products of high scale that fit once rounded
            ma, mb = ma % 10 ** rng.randint(1, 24), mb % 10 ** rng.randint(1, 24)
            sa, sb = rng.randint(10, MAX_SCALE), rng.randint(10, MAX_SCALE)
        scale = min(sa + sb, MAX_SCALE)
        exact = value(ma, sa) * value(mb, sb)
        add('*', text(ma, sa), text(mb, sb), 0, result(rounded(exact, scale, False), scale))
    for _ in range(300):
        (ma, sa), (mb, sb) = random_operand(rng), random_operand(rng)
        if rng.random() < 0.6:  # ordinary amounts over divisors of high scale
            ma, sa = ma % 10 ** rng.randint(1, 16), rng.randint(0, 4)
            mb, sb = mb % 10 ** rng.randint(1, 19) or 7, rng.randint(8, MAX_SCALE)
        if mb == 0:
            mb = 3
        scale = max(sa, sb, 6)
        exact = value(ma, sa) / value(mb, sb)
        add('/', text(ma, sa), text(mb, sb), 0, result(rounded(exact, scale, False), scale))
        n = rng.randint(0, MAX_SCALE)
        add('d', text(ma, sa), text(mb, sb), n, result(rounded(exact, n, True), n))
    for _ in range(150):
        ma, sa = random_operand(rng)
        n = rng.randint(0, MAX_SCALE)
        add('r', text(ma, sa), "", n, result(rounded(value(ma, sa), n, False), n))
        n = rng.randint(-6, MAX_SCALE)
        if n >= sa:
            expected = text(ma, sa)
        elif n >= 0:
            expected = result(rounded(value(ma, sa), n, True), n)
        else:
            expected = result(rounded(value(ma, sa) / 10 ** -n, 0, True) * 10 ** -n, 0)
        add('e', text(ma, sa), "", n, expected)
    for _ in range(150):
        integer_digits = rng.randint(1, 40)
        fraction_digits = rng.randint(0, 30)
        digits = "".join(rng.choice("0123456789") for _ in range(integer_digits + fraction_digits))
        sign = rng.choice(["", "-", "+"])
        literal = sign + digits[:integer_digits] + ("." + digits[integer_digits:] if fraction_digits else "")
        scale = min(fraction_digits, MAX_SCALE)
        with localcontext() as ctx:
            ctx.prec = 200
            exact = Fraction(Decimal(literal))
        add('p', literal, "", 0, result(rounded(exact, scale, False), scale))
    print("// Decimal operations with their exact results, written by gen_decimal_vectors.py.")
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
