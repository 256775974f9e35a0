#!/usr/bin/env python3
"""Proves with Ghostscript that norvo's conversions keep the PostScript's meaning.

The test typesets real PostScript while it runs: man pages of this machine
with groff, listings of Norvo's own sources with enscript, and the
fixtures beside this script. Each file, and a CR LF copy of it, is converted
at several line lengths, and Ghostscript prints the token stream of the
original and of every output (tokens.ps). A conversion that completes must
give the same tokens; one that gives up must say so with the line splitter's
messages and a line that names the file and the line of the original that
holds the piece it could not break, end with exit code 2, and leave no
output at all.

Controls keep the harness honest: an original and its CR LF copy must give
the same tokens, and deliberately broken copies must give different ones.

  interp_test.py --norvo PATH [--repo DIR] [--keep]

Exit code 0 when everything holds, 1 on a fault, 77 when a tool is missing.
"""

import argparse
import concurrent.futures
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
TOKENS_PS = os.path.join(HERE, "tokens.ps")
LENGTHS = (255, 80, 60, 40, 25)

# Man pages to typeset; bash's is the long one. Those that the machine lacks
# are left out; Norvo's own manual page from the repository is always there.
MAN_PAGES = ("bash", "find", "sed", "ls", "groff")
# Sources of the repository to list with enscript (missing ones are left out).
SOURCES = (
    "text/string.cpp",
    "engine/line_scanner.cpp",
    "engine/line_splitter.cpp",
    "tests/interpreter/tokens.ps",
    "tests/interpreter/interp_test.py",
)
FIXTURES = ("corner_cases.ps", "unbreakable.ps", "ascii85.ps")
# Fixtures with a line that no break can make short enough at these lengths.
MUST_GIVE_UP_AT = {"unbreakable": (60, 40, 25)}

SPLIT_FAILURE = b"\a\nUnable to split line!!\nOffending line:\n"
GIVE_UP_LINE = re.compile(rb"\a\nCannot convert (\S+): it holds a line that cannot be broken "
                          rb"\(line (\d+)\)!\n")
NESTING_REPORT = b"\a\nParentheses nesting != 0 at end of file!\n"


def skip(why):
    print(f"SKIPPED: {why}: the interpreter test did not run", flush=True)
    sys.exit(SKIP)


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120, **kw)


# --- making the originals -------------------------------------------------

def check_tools():
    for tool in ("gs", "groff", "enscript"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    probe = subprocess.run(["groff", "-man", "-Tps"], input=b".TH T 1\n.SH N\nx\n",
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if probe.returncode != 0 or not probe.stdout.startswith(b"%!PS"):
        skip("groff has no PostScript device (package groff, not groff-base)")


def find_man_source(name):
    hits = sorted(glob.glob(f"/usr/share/man/man[1-9]/{name}.[1-9]*"))
    return hits[0] if hits else None


def typeset_man(source):
    opener = gzip.open if source.endswith(".gz") else open
    with opener(source, "rb") as f:
        text = f.read()
    result = subprocess.run(["groff", "-man", "-Tps"], input=text,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    if result.returncode != 0 or not result.stdout.startswith(b"%!PS"):
        raise RuntimeError(f"groff could not typeset {source}")
    return result.stdout


def list_source(path):
    result = run(["enscript", "-q", "-p", "-", path])
    if result.returncode != 0 or not result.stdout.startswith(b"%!PS"):
        raise RuntimeError(f"enscript could not list {path}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def make_originals(repo):
    """Returns [(label, bytes, where it came from)]; labels are lower-case."""
    jobs = []
    for name in MAN_PAGES:
        source = find_man_source(name)
        if source is None:
            print(f"note: no man page source for {name}; left out")
            continue
        jobs.append((f"man_{name}", typeset_man, source))
    jobs.append(("man_norvo", typeset_man, os.path.join(repo, "norvo.1")))
    for rel in SOURCES:
        path = os.path.join(repo, rel)
        if not os.path.exists(path):
            print(f"note: {rel} does not exist yet; left out")
            continue
        label = "src_" + os.path.basename(rel).replace(".", "_")
        jobs.append((label, list_source, path))
    with concurrent.futures.ThreadPoolExecutor() as pool:
        made = [(label, pool.submit(make, arg), arg) for label, make, arg in jobs]
        originals = [(label, fut.result(), arg) for label, fut, arg in made]
    for name in FIXTURES:
        path = os.path.join(HERE, "fixtures", name)
        with open(path, "rb") as f:
            originals.append((os.path.splitext(name)[0], f.read(), path))
    return originals


def crlf_copy(data):
    return data.replace(b"\n", b"\r\n")


# --- tokens ---------------------------------------------------------------

def tokens(path):
    """The canonical token stream of a file, as Ghostscript scans it."""
    result = run(["gs", "-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE",
                  f"--permit-file-read={path}", f"-sDoc={path}", TOKENS_PS])
    if result.returncode != 0 or result.stderr:
        raise RuntimeError(f"gs failed on {path}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("latin-1").splitlines()


def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    lo = max(0, i - 3)
    show = lambda lines: "\n".join(f"      {k + 1}: {lines[k]}" for k in range(lo, min(len(lines), i + 4)))
    return (f"token line {i + 1} differs ({len(a)} vs {len(b)} lines)\n"
            f"    original:\n{show(a)}\n    output:\n{show(b)}")


# --- running norvo --------------------------------------------------------

class Outcome:
    def __init__(self, verdict, ok, detail=""):
        self.verdict, self.ok, self.detail = verdict, ok, detail


def convert(norvo, workdir, label, data, length, original_tokens):
    try:
        return convert_and_compare(norvo, workdir, label, data, length, original_tokens)
    except subprocess.TimeoutExpired as e:
        return Outcome("TIMEOUT", False, f"{e.cmd[0]} ran longer than {e.timeout} s")
    except RuntimeError as e:
        return Outcome("ERROR", False, str(e))


def convert_and_compare(norvo, workdir, label, data, length, original_tokens):
    os.makedirs(workdir)
    with open(os.path.join(workdir, label + ".ps"), "wb") as f:
        f.write(data)
    result = run([norvo, f"-{length}", label + ".ps", "out"], cwd=workdir)
    output = os.path.join(workdir, label + ".out")
    shown = os.path.join(os.path.basename(workdir), label + ".out")
    err = result.stderr
    if b"Unable to split line!!" in err:
        return give_up_outcome(result, label, data, output)
    if result.returncode != 0:
        return Outcome(f"EXIT {result.returncode}", False, err.decode(errors="replace")[-2000:])
    if not os.path.exists(output):
        return Outcome("NO OUTPUT", False, err.decode(errors="replace")[-2000:])
    unexpected = err.replace(NESTING_REPORT, b"")
    unexpected = b"\n".join(l for l in unexpected.split(b"\n") if not l.startswith(b"paren_level = "))
    if unexpected.strip():
        return Outcome("MESSAGE", False, "unexpected stderr: " + repr(err[:500]))
    if b"(done)" not in result.stdout:
        return Outcome("NOT DONE", False, "stdout: " + repr(result.stdout[-300:]))
    out_tokens = tokens(output)
    if out_tokens != original_tokens:
        return Outcome("DIFFERENT", False, f"{shown}: " + first_difference(original_tokens, out_tokens))
    return Outcome("same", True)


def give_up_outcome(result, label, data, output):
    """A file given up: the messages, the exit code, no output, and a line
    number that leads to the piece in the original."""
    err = result.stderr
    found = GIVE_UP_LINE.search(err)
    if SPLIT_FAILURE not in err or not found or b"(done)" in result.stdout:
        return Outcome("BAD GIVE-UP", False, "stderr: " + repr(err[:400]))
    if result.returncode != 2 or os.path.exists(output):
        return Outcome("GIVE-UP LEFT OUTPUT" if os.path.exists(output) else f"EXIT {result.returncode}",
                       False, "a file given up must leave no output and end with 2")
    if found.group(1) != (label + ".ps").encode():
        return Outcome("BAD NAME", False, repr(found.group(0)))
    piece = err.split(SPLIT_FAILURE, 1)[1].split(b"\n", 1)[0].strip()[:16]
    number = int(found.group(2))
    lines = data.splitlines()
    if not 1 <= number <= len(lines) or piece not in lines[number - 1].replace(b"\t", b" "):
        return Outcome("WRONG LINE", False, f"line {number} does not hold {piece!r}")
    return Outcome(f"gave up (line {number})", True)


# --- controls -------------------------------------------------------------

def broken_copies(originals):
    """Copies that must not compare equal to their original: (what, label, bytes)."""
    by_label = {label: data for label, data, _ in originals}
    fixture = by_label["corner_cases"]
    man_label = next(label for label, _, _ in originals if label.startswith("man_"))

    def once(data, old, new):
        assert old in data, old
        return data.replace(old, new, 1)

    return [
        ("backslash-newline outside a string", "corner_cases",
         once(fixture, b"1\t2\tadd", b"1\t2\\\nadd")),
        ("backslash-CR LF outside a string", man_label,
         once(by_label[man_label], b"}bind def", b"}\\\r\nbind def")),
        ("//name split into / /name", "corner_cases", once(fixture, b"//add", b"/ /add")),
        ("line end inside a string without backslash", "corner_cases",
         once(fixture, b"(indented)", b"(inden\r\nted)")),
        ("a % inside a string taken for a comment", "corner_cases",
         once(fixture, b"(50% of 100% is %d", b"(50")),
    ]


def check_controls(originals, orig_tokens, scratch):
    """Runs the self-checks; returns a list of failures (empty when sound)."""
    failures = []

    def control(name, data):
        path = os.path.join(scratch, name + ".ps")
        with open(path, "wb") as f:
            f.write(data)
        return tokens(path)

    with concurrent.futures.ThreadPoolExecutor() as pool:
        crlf = {label: pool.submit(control, label + "_crlf", crlf_copy(data))
                for label, data, _ in originals}
        fixture = next(data for label, data, _ in originals if label == "corner_cases")
        again = pool.submit(control, "corner_cases_again", fixture)
        broken = [(what, label, pool.submit(control, f"broken{i}", data))
                  for i, (what, label, data) in enumerate(broken_copies(originals))]

        for label, fut in crlf.items():
            if fut.result() != orig_tokens[label]:
                failures.append(f"control: CR LF copy of {label} reads differently: "
                                + first_difference(orig_tokens[label], fut.result()))
        if again.result() != orig_tokens["corner_cases"]:
            failures.append("control: the same file read twice gives different tokens")
        if not any(line.strip().startswith("imm //nosuchname") for line in orig_tokens["corner_cases"]):
            failures.append("control: an undefined //name is not shown as such")
        for what, label, fut in broken:
            if fut.result() == orig_tokens[label]:
                failures.append(f"control: a copy of {label} with {what} compares equal")
    return failures


# --- the run --------------------------------------------------------------

def print_table(originals, outcomes):
    print("same: the output reads as the original; gave up (line n): norvo gave the file up,"
          " left no output and named line n of the original, which holds the piece")
    rows = [("file", "length", "LF", "CR LF")]
    for label, _, _ in originals:
        for length in LENGTHS:
            rows.append((label, str(length), outcomes[label, "lf", length].verdict,
                         outcomes[label, "crlf", length].verdict))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    for n, row in enumerate(rows):
        print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
        if n == 0:
            print("  ".join("-" * w for w in widths))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--norvo", required=True, help="the built program")
    parser.add_argument("--repo", default=os.path.dirname(os.path.dirname(HERE)))
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    opts = parser.parse_args()
    norvo = os.path.abspath(opts.norvo)
    if not os.access(norvo, os.X_OK):
        print(f"FAIL: {norvo} is not an executable program")
        return 1
    check_tools()

    started = time.monotonic()
    tmp = tempfile.mkdtemp(prefix="norvo-interp-")
    try:
        originals = make_originals(opts.repo)
        scratch = os.path.join(tmp, "originals")
        os.makedirs(scratch)
        orig_tokens = {}
        for label, data, _ in originals:
            path = os.path.join(scratch, label + ".ps")
            with open(path, "wb") as f:
                f.write(data)
            orig_tokens[label] = tokens(path)
        failures = check_controls(originals, orig_tokens, scratch)

        outcomes = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            futures = {}
            for label, data, _ in originals:
                for variant, bytes_ in (("lf", data), ("crlf", crlf_copy(data))):
                    for length in LENGTHS:
                        workdir = os.path.join(tmp, "conv", f"{label}-{variant}-{length}")
                        futures[label, variant, length] = pool.submit(
                            convert, norvo, workdir, label, bytes_, length, orig_tokens[label])
            for key, fut in futures.items():
                outcomes[key] = fut.result()

        for (label, variant, length), outcome in outcomes.items():
            must_give_up = length in MUST_GIVE_UP_AT.get(label, ())
            if outcome.ok and must_give_up and not outcome.verdict.startswith("gave up"):
                outcome.verdict, outcome.ok = "DID NOT GIVE UP", False
            if not outcome.ok:
                failures.append(f"{label} {variant} -{length}: {outcome.verdict}: {outcome.detail}")

        print()
        print_table(originals, outcomes)
        print()
        for label, data, source in originals:
            print(f"{label}: {len(data)} bytes, {len(orig_tokens[label])} token lines, from {source}")
        print(f"\n{len(outcomes)} conversions in {time.monotonic() - started:.1f} s")
        if failures:
            print("\nFAULTS:")
            for failure in failures:
                print("- " + failure)
            if not opts.keep:
                print("(run with --keep to keep the files)")
            return 1
        return 0
    finally:
        if opts.keep:
            print(f"files kept in {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
