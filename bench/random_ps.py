"""Writes PostScript-like files at random, from a fixed seed, for
bench/compare.sh: strings with escapes and nesting, comments, tabs,
Control-D, every line end, long lines, hexadecimal and ASCII85 data after
currentfile, ASCII85 and hexadecimal strings.

  python3 random_ps.py DIR COUNT [SEED]
"""

import os
import random
import sys

ENDS = (b"\n", b"\r\n", b"\r", b"\n\r")
WORDS = (b"moveto", b"lineto", b"show", b"def", b"/F", b"findfont", b"10", b"-3.5",
         b"{", b"}", b"[", b"]", b"dup", b"exch", b"pop", b"gsave", b"grestore",
         b"currentfile", b"readline", b"image", b"exec", b"eexec", b"string",
         b"/ASCIIHexDecode", b"/ASCII85Decode", b"filter", b"readhexstring",
         b"closefile", b"/picstr", b"%", b"%%Page: 1 1", b"%!PS-Adobe-3.0")


def string_literal(r):
    parts = [b"("]
    for _ in range(r.randint(0, 30)):
        c = r.random()
        if c < 0.1:
            parts.append(b"(" + bytes(r.choice(b"abc)(") for _ in range(r.randint(0, 5))) + b")")
        elif c < 0.2:
            parts.append(r.choice((b"\\(", b"\\)", b"\\\\", b"\\n", b"\\\n", b"\\\r\n", b"\\0", b"\\377")))
        elif c < 0.25:
            parts.append(b"%")
        elif c < 0.3:
            parts.append(b"\t")
        elif c < 0.33:
            parts.append(r.choice(ENDS))
        else:
            parts.append(bytes(r.choice(b"abcdefgh xyz<>~") for _ in range(r.randint(1, 12))))
    parts.append(b")")
    return b"".join(parts)


def hex_data(r, end):
    lines = []
    for _ in range(r.randint(1, 8)):
        n = r.choice((8, 40, 72, 79, 80, 81, 120, 300))
        lines.append(bytes(r.choice(b"0123456789abcdefABCDEF") for _ in range(n)))
    return end.join(lines) + end


def ascii85_data(r, end):
    lines = []
    for _ in range(r.randint(1, 8)):
        n = r.choice((5, 40, 64, 75, 80, 81, 200))
        lines.append(bytes(r.randint(33, 117) for _ in range(n)))
    return end.join(lines) + b"~>" + end


def piece(r, end):
    c = r.random()
    if c < 0.25:
        return string_literal(r)
    if c < 0.35:
        return b"%" + bytes(r.choice(b"abc ()~>\t%\x04") for _ in range(r.randint(0, 60)))
    if c < 0.40:
        return b"\t"
    if c < 0.44:
        return b"\x04"
    if c < 0.47:
        return b"<~" + bytes(r.randint(33, 117) for _ in range(r.randint(0, 90))) + b"~>"
    if c < 0.50:
        return b"<" + bytes(r.choice(b"0123456789abcdef \t") for _ in range(r.randint(0, 90))) + b">"
    if c < 0.53:
        return b"x" * r.randint(70, 600)
    if c < 0.56:
        return (b"currentfile /ASCIIHexDecode filter /picstr 10 string def" + end +
                hex_data(r, end))
    if c < 0.59:
        return (b"{currentfile picstr readhexstring pop} image" + end + hex_data(r, end))
    if c < 0.62:
        return b"currentfile /ASCII85Decode filter" + end + ascii85_data(r, end)
    if c < 0.63:
        return b"currentfile eexec" + end + hex_data(r, end) + b"cleartomark" + end
    if c < 0.64:
        return b"\x00" if r.random() < 0.2 else b"()"
    if c < 0.70:
        return r.choice(ENDS)
    return r.choice(WORDS)


def document(r):
    end = r.choice(ENDS)
    out = [b"%!PS-Adobe-3.0" + end]
    for _ in range(r.randint(1, 200)):
        out.append(piece(r, end))
        out.append(r.choice((b" ", b" ", b"", end, end)))
    if r.random() < 0.8:
        out.append(b"showpage" + end)
    return b"".join(out)


def main():
    where, count = sys.argv[1], int(sys.argv[2])
    r = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20)
    os.makedirs(where, exist_ok=True)
    for i in range(count):
        with open(os.path.join(where, "random%04d.ps" % i), "wb") as f:
            f.write(document(r))


main()
