#!/usr/bin/python3
"""Writes tests/fixtures/formula-corpus/, the seeds of the formula fuzzer
(tools/fuzz/FormulaFuzzer.cpp), which the formula tests also replay: the
sources of the parser's table test, a few delimited ones, text that is not
UTF-8, and nesting at and just past the depth bound (128 levels).

Usage: tests/engine/math/make_formula_corpus.py [DIR]
"""

import os
import sys

DEPTH = 128

SEEDS = [
    rb"x^2", rb"x^23", rb"x^ 23", rb"\sqrt2", rb"\sqrt23", rb"\sqrt[3]{x}", rb"\frac{1}{2}", rb"\frac12",
    rb"\hat x", rb"\not=", rb"\hat{x}", rb"\mathbb{R}", rb"\text{abc}", rb"\boldsymbol{x}", rb"\over",
    rb"\operatorname{sn}", rb"\begin{cases}", rb"\Alpha", b"\\ ", b"x\\", rb"a_1^2", rb"^2", rb"x^^2",
    rb"\sum_{i=1}^n x", rb"\sum^n_{i}", rb"\oint \iiint_0", rb"\lim_{x\to0} f", rb"\lim", rb"\max_x",
    rb"\left\langle x \middle| y \right\rangle", rb"\left( x \right.", rb"\left< x \right>", rb"\big( x", rb"\|",
    rb"[0,1]", rb"{[0,1]}", rb"{[0,1] + c}", rb"\begin{pmatrix} a & b \\ c & d \end{pmatrix}", rb"\substack{a\\b}",
    rb"\begin{pmatrix*}", rb"\begin{matrix} a + b \end{matrix}", rb"\begin{matrix} a \end{pmatrix}",
    rb"\begin{matrix} a \\ \end{matrix}", rb"\binom{n}{k}", b"x'", b"x''", rb"x\prime", rb"\,\!\:\;\quad",
    rb"x^", rb"\frac{a}", rb"\left( x", b"", b" \t\r\n ", b"%", rb"\alpha\#", b"x}", b"a & b", rb"a \\ b",
    rb"\(x\)", rb"\begin{matrix}a\end{matrix}^2", rb"x^\begin{matrix}a\end{matrix}",
    rb"\middle\begin{matrix}a\end{matrix}", rb"\(x\) \( y^2 \)", rb"a \(x\)", rb"\(x\) b", rb"\(x",
    b"\xce\xb1\xce\xb2^\xff\xfe", b"f\xe2\x80\xb2", b"x\0}", rb"\bordermatrix{a&b\\c&d}",
    rb"\int\limits_0^1", rb"\bigcup_{i}^{n} A_i", rb"\overrightarrow{AB}\underline{x}\vec{v}",
    rb"\mathcal{L}\mathfrak{g}\mathscr{F}\mathtt{0}", rb"\left\lfloor x \right\rceil \left\{ \right\|",
    rb"[EE\frac]",
    b"{a" * (DEPTH - 1) + b"}" * (DEPTH - 1), b"{a" * DEPTH + b"}" * DEPTH,
    b"x" + b"^2" * (DEPTH - 2), b"x" + b"^2" * (DEPTH - 1),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "fixtures", "formula-corpus")
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    for index, seed in enumerate(SEEDS):
        with open(os.path.join(out, "seed-%03d" % index), "wb") as f:
            f.write(seed)
    print("%d seeds in %s" % (len(SEEDS), os.path.normpath(out)))


if __name__ == "__main__":
    main()
