#!/usr/bin/env python3
"""The output check agrees with Ghostscript on hand-made pairs of files.

For each pair (an input and an output as a conversion might write it) the
token streams that Ghostscript's scanner reads from the two files
(tokens.ps) are compared, and norvo-check-pair is run on the same pair: both
must say "the same" or both "different", and each pair must read as the
table says. Exit 77 (skipped) when Ghostscript is not installed.

    check_pairs.py --check-pair PATH/norvo-check-pair
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ghostscript  # noqa: E402

# name, input, output, whether they read alike
PAIRS = [
    ("line ends", b"1 2 add\n/a (x\ny) def\r3\n", b"1 2 add\r\n/a (x\r\ny) def\r\n3\r\n", True),
    ("breaks at blank, slash and braces", b"/a/b {c}{d} 100 200 moveto\n",
     b"/a\r\n/b {c\r\n}\r\n{d} 100\r\n 200 moveto\r\n", True),
    ("continuation in a string", b"(hello world) (abcdef)\n", b"(hello\\\r\n world) (abc\\\r\ndef)\r\n", True),
    ("tab and control-d in strings as escapes", b"(a\tb) (c\x04d)\n", b"(a\\tb) (c\\004d)\r\n", True),
    ("comments removed", b"1 % one (\n2 %two\n(50%) 3\n", b"1 \r\n2 \r\n(50%) 3\r\n", True),
    ("hex string broken", b"<48656c6c6f20776f726c64>\n", b"<48656c6c6f\r\n20776f726c64>\r\n", True),
    ("ascii85 string broken", b"<~87cURD]i,\"Ebo80~>\n", b"<~87cU\r\nRD]i,\"Eb\r\no80~\r\n>\r\n", True),
    ("lf cr inside a string", b"(a\n\rb)\n", b"(a\\n\\nb)\r\n", True),
    ("a byte of a string changed", b"(abc) show\n", b"(abd) show\r\n", False),
    ("a break inside a string without backslash", b"(ab cd)\n", b"(ab\r\n cd)\r\n", False),
    ("a name split by a break", b"1 moveto\n", b"1 move\r\nto\r\n", False),
    ("a hex digit lost", b"<4142>\n", b"<412>\r\n", False),
    ("ascii85 group broken by a percent", b"<~87cURD]i,\"Ebo80~>\n", b"<~87cU%\r\nRD]i,\"Ebo80~>\r\n", False),
    ("control-d between tokens removed", b"a\x04b\n", b"ab\r\n", False),
    ("control-d behind a slash removed", b"/\x04a\n", b"/a\r\n", False),
    ("control-d between tokens as a blank, removed next to delimiters",
     b"\x04%!PS\na\x04b /\x04c 1\x04\x042 d\x04(e)\x04\n\x04", b"%!PS\r\na b / c 1 2 d(e)\r\n", True),
    ("a parenthesis unbalanced", b"(a(b)c) x\n", b"(a(b)c x\r\n", False),
    ("a tab in a string became a blank", b"(a\tb)\n", b"(a b)\r\n", False),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check-pair", required=True)
    args = parser.parse_args()
    if shutil.which("gs") is None:
        print("SKIPPED: Ghostscript (gs) is not installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for number, (name, original, converted, alike) in enumerate(PAIRS):
            inp = os.path.join(work, f"{number}.in.ps")
            out = os.path.join(work, f"{number}.out.ps")
            with open(inp, "wb") as f:
                f.write(original)
            with open(out, "wb") as f:
                f.write(converted)
            gs_alike = ghostscript.scan_tokens(inp) == ghostscript.scan_tokens(out)
            result = subprocess.run([args.check_pair, inp, out], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=60)
            if result.returncode not in (0, 1):
                failures.append(f"{name}: norvo-check-pair failed: {result.stderr.decode()}")
                continue
            check_alike = result.returncode == 0
            if gs_alike != alike:
                failures.append(f"{name}: Ghostscript reads them {'alike' if gs_alike else 'differently'}")
            if check_alike != gs_alike:
                failures.append(f"{name}: the check says {result.stdout.decode().strip()!r}, "
                                f"Ghostscript reads them {'alike' if gs_alike else 'differently'}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(PAIRS) - len(failures)} of {len(PAIRS)} pairs as Ghostscript reads them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
