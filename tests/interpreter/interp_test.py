#!/usr/bin/env python3
"""Proves with Ghostscript that norvo's conversions keep what PostScript prints.

The test makes real PostScript while it runs (originals.py: groff, enscript,
ps2pdf with pdftops, pdftocairo, pdf2ps and eps2write, cairo, tex with dvips,
ImageMagick, matplotlib, gnuplot, and the fixtures beside this script). Each
original, and a CR LF copy of it, is converted at the line lengths 255, 80,
60, 40 and 25, as it is, with --keep-dsc and with --seven-bit.

A conversion that completes ("(done)") must, against the file it was made
from:
- render the same pages: Ghostscript renders every page of both (png16m,
  36 dpi) and the PNG files must be equal byte for byte, their number and
  Ghostscript's exit code too;
- read the same tokens. Data that a program reads itself with currentfile
  (image data, eexec fonts, filters on currentfile) is no PostScript code,
  and a token scan of it means nothing: a harmless line break in hex data
  changes the scanned tokens, a fatal one in byte-counted data may not. So
  an original that never names currentfile is compared by a scan of the
  whole file (tokens.ps), and one that names it by the tokens that the
  interpreter scans while it runs the program (run_tokens.ps), where the
  data that the program reads is consumed by the program and so left out;
  that data is judged by the pages alone. (The zeros that end an eexec
  section are shown as one line, since how many numbers they make depends
  only on where their lines break.)
- have no line longer than the line length, its line end (CR LF or LF CR)
  and any continuation backslash included;
- keep every line that fits (its line end included) and holds no per cent
  sign, tab, form feed or Control-D: it stands in the output unchanged, in
  its order;
- verify: every conversion that Ghostscript finds right is made again with
  --verify, whose check must not give it up;
- convert to itself: norvo run again on the output, with the same line
  length, writes the same bytes;
- say nothing on standard error but the parentheses nesting report;
- as an EPS file (its header line says EPSF), render the same pages cut to
  its bounding box (-dEPSCrop) as the original: its header comments stay;
- with --keep-dsc, give the same page as the original when psselect picks
  the second page of each (where psselect can do so with the original);
- with --seven-bit, hold no byte but printable ASCII, CR and LF.

A conversion that gives up must say why on standard error and must not say
"(done)"; the reason is recorded. If it leaves an output, the output's
top-level tokens, but for its last, must begin the original's (by the same
kind of token stream as above); if it leaves none, that is fine. A give-up
is justified only by byte-counted data (the fixture read with readstring),
by binary data (bytes other than printable ASCII,
tab, CR, LF, form feed and Control-D) or, for "Unable to split line!!", by
a single token of the offending line that is longer than the line length
(a name or number the original's token stream holds; a hexadecimal string
is none, for a line end may go anywhere inside one), or by a DSC comment
that stays and that no "%%+" line breaks (a word longer than such a line
holds; an EPS file's header line or a %%BoundingBox longer than the line);
any other give-up is a fault. MUST_GIVE_UP_AT names conversions that must
give up.

Controls keep the judge honest: an original and its CR LF copy render and
read the same (but for byte-counted data; the CR LF copy of a PDF stream read
by its /Length has its count made the new length); the token run renders the same
pages as a plain run and reads the same tokens as the scan where a program
reads no data itself; a copy with one character of ASCII85 image data
changed and a copy with one eexec line dropped must render differently
(the pages see in-file data); broken copies of the fixtures must scan
differently.

  interp_test.py --norvo PATH [--repo DIR] [--family F ...] [--report FILE]
                 [--jobs N] [--keep]

Exit code 0 when everything holds, 1 on a fault, 77 when Ghostscript (or
every generator of the chosen families) is missing.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import ghostscript
import originals as made
from originals import crlf_copy

SKIP = 77
LENGTHS = (255, 80, 60, 40, 25)
VARIANTS = (("lf", "LF"), ("crlf", "CR LF"))
# The options of each conversion: name, norvo's options.
MODES = (("", ()), ("keep-dsc", ("--keep-dsc",)), ("seven-bit", ("--seven-bit",)))

# Conversions that must give up: a token that no line of that length holds,
# data read by byte count.
MUST_GIVE_UP_AT = {"unbreakable": (60, 40, 25), "byte_counted": LENGTHS, "ascii85_chunks": LENGTHS,
                   "counted_stream_in_its_line": LENGTHS, "subfile_end_string": LENGTHS,
                   "subfile_own_count": LENGTHS, "stored_stream_reader": LENGTHS,
                   "reader_defined_when_run": LENGTHS}
# Originals whose data is read by byte counts: no line end may change there.
BYTE_COUNTED = {
    "byte_counted": "the fixture's image data is read with readstring",
    "counted_stream_in_its_line": "a stream read by its count from behind a name with code behind it",
    "subfile_end_string": "a subfile read to its third \"A\", with an empty string popped before it",
    "subfile_own_count": "a subfile read by a count of its own behind a stream dictionary",
    "stored_stream_reader": "a reader by count stored inside stream and not run: its count only shown",
    "reader_defined_when_run": "stream defined again as a reader by count when it first runs",
}

# Give-ups that the generator's code asks for: label prefix, the reason's
# words, why. ImageMagick's ps2 writer reads 7 parameter lines, then picks
# by a value read from them whether more lines (and a hex colour map) come
# before the ASCII85 data: every line up to the data's end must stay whole,
# and its 73-byte data lines do not fit below 75. Its ps3 writer hands the
# file kept under a name to a procedure of its own, and reads a colour map
# with readstring. The fixtures' first parameter lines are 47 and 50 bytes
# long; below that, the lines of stored_file's procedures are broken where
# the name before a filter or currentfile is lost, and Norvo gives up first.
KNOWN_GIVE_UPS = (
    ("magick_eps2_", (b"readline, longer than the line length",),
     "readline lines whose count Norvo cannot tell"),
    ("magick_eps3_", (b"by byte count",), "readstring, and the stored file handed on"),
    ("readline_parameters", (b"readline, longer than the line length",),
     "a parameter line of 47 bytes"),
    ("stored_file", (b"with readline", b"in a way that Norvo does not know"),
     "a parameter line of 50 bytes"),
)

# Originals whose data ends where only its decoding says: a new ASCII85
# filter on the file for each row, so that how many chunks the image reads
# cannot be told.
UNCOUNTED_CHUNKS = {
    "ascii85_chunks": (b"ASCII85 data that it reads itself, and Norvo cannot tell where",
                       "chunks of ASCII85 data, one filter each, whose number is not told"),
}

SPLIT_FAILURE = b"\nUnable to split line!!\nOffending line:\n"
NESTING_REPORT = b"\nParentheses nesting != 0 at end of file!\n"
# The last line of every give-up: the file and the line of the input.
GIVE_UP_LINE = re.compile(rb"\nCannot convert \S+: .* \(line \d+\)!\n")
LINE_END = re.compile(rb"\r\n|\n\r")
STREAM_COUNT = re.compile(rb"/Length \d+ *>>stream$")
BINARY = re.compile(rb"[^\t\n\f\r\x04\x20-\x7e]")
NOT_SEVEN_BIT = re.compile(rb"[^\r\n\x20-\x7e]")
# What a line must not hold to stand unchanged in the output: what the
# conversion changes by rule (with --seven-bit, every byte outside
# printable ASCII too).
CHANGED_BY_RULE = re.compile(rb"[%\t\f\x04\r\n]")
CHANGED_SEVEN_BIT = re.compile(rb"[%\t\f\x04\r\n\x00-\x1f\x7f-\xff]")
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$|^\d+#[0-9A-Za-z]+$")
ATOM = re.compile(rb"/{0,2}[^\s()<>\[\]{}/%]+")


def skip(why):
    print(f"SKIPPED: {why}: the interpreter test did not run", flush=True)
    sys.exit(SKIP)


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=ghostscript.TIMEOUT, **kw)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


# --- what the interpreter makes of a file -----------------------------------

class Reading:
    """The pages and tokens of one file; kind says which token stream.

    cropped: an EPS file's pages cut to its bounding box, else None.
    """

    def __init__(self, pages, tokens, kind, cropped=None):
        self.pages, self.tokens, self.kind = pages, tokens, kind
        self.cropped = cropped

    def names(self):
        """The names of the token stream, as written in PostScript (/lit, //imm)."""
        found = set()
        for line in self.tokens:
            line = line.strip()
            for prefix, shown in (("name ", ""), ("lit /", "/"), ("imm //", "//")):
                if line.startswith(prefix):
                    found.add(shown + line[len(prefix):])
        return found


def tokens_of(path, kind, workdir):
    return without_stream_counts(raw_tokens_of(path, kind, workdir))


def raw_tokens_of(path, kind, workdir):
    if kind == "scan":
        return ghostscript.scan_tokens(path)
    return ghostscript.run_tokens(path, os.path.join(workdir, "run"))


def is_eps(data):
    """True when the file's header line says EPSF (%!PS-Adobe-3.0 EPSF-3.0)."""
    words = data.split(b"\n", 1)[0].split(b"\r", 1)[0].split()
    return len(words) > 1 and words[0].startswith(b"%!PS") and words[1].startswith(b"EPSF")


def cropped_pages(path, workdir):
    return ghostscript.pages(path, os.path.join(workdir, "cropped"), eps_crop=True)


def read_file(path, kind, workdir):
    with open(path, "rb") as f:
        eps = is_eps(f.read(256))
    return Reading(ghostscript.pages(path, os.path.join(workdir, "pages")),
                   tokens_of(path, kind, workdir), kind,
                   cropped_pages(path, workdir) if eps else None)


def without_stream_counts(lines):
    """The count of a PDF stream read by its /Length (<</Length n>>stream) as one line.

    Norvo rewrites it to the converted stream's length; whether the count
    is right the pages show, for the program reads the stream by it.
    """
    out = list(lines)
    for i in range(len(out) - 3):
        if out[i] == "lit /Length" and out[i + 1].startswith("int ") and out[i + 2:i + 4] == ["name >>", "name stream"]:
            out[i + 1] = "int (the stream's count)"
    return out


def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    lo = max(0, i - 3)

    def show(lines):
        return "\n".join(f"      {k + 1}: {lines[k][:120]}" for k in range(lo, min(len(lines), i + 4)))

    return (f"token line {i + 1} differs ({len(a)} vs {len(b)} lines)\n"
            f"    original:\n{show(a)}\n    output:\n{show(b)}")


def records(lines):
    """Groups token lines into top-level tokens (a procedure is one)."""
    groups = []
    for line in lines:
        if groups and (line.startswith(" ") or line == "}"):
            groups[-1].append(line)
        else:
            groups.append([line])
    return groups


def is_prefix(out_lines, orig_lines):
    """True when the output's top-level tokens, but for the last, begin the original."""
    out, orig = records(out_lines), records(orig_lines)
    while out and out[-1][0].startswith(("end", "error /", "stopped")) and len(out[-1]) == 1:
        out.pop()  # how a token run ended
    kept = out[:-1]
    return kept == orig[:len(kept)], len(kept), len(orig)


def untouched_lines_missing(data, output, length, line_end, changed=CHANGED_BY_RULE):
    """The first line of the original that fits and is plain text but is not in the output.

    A line fits when it is, with its line end, at most length bytes; plain
    text holds nothing that the conversion changes by rule (changed). Such
    lines must stand in the output unchanged and in their order. Returns
    (line number, line) or None.
    """
    out = iter(LINE_END.split(output))
    for number, line in enumerate(data.split(line_end), 1):
        if len(line) + 2 > length or changed.search(line):
            continue
        if STREAM_COUNT.search(line):
            continue  # the count of a PDF stream is rewritten
        if not any(candidate == line for candidate in out):
            return number, line
    return None


def longest_line(data):
    """The longest line in bytes, its line end (CR LF or LF CR) included."""
    longest, start = 0, 0
    for m in LINE_END.finditer(data):
        longest = max(longest, m.end() - start)
        start = m.end()
    return max(longest, len(data) - start)


# --- one conversion ---------------------------------------------------------

class Outcome:
    """What became of one conversion: the table's cell and the facts behind it."""

    def __init__(self, verdict, fault, detail="", completed=False, longest=None, short=None):
        self.verdict, self.fault, self.detail = verdict, fault, detail
        self.completed, self.longest = completed, longest
        self.short = short or verdict  # for the table of originals by line length


class Judge:
    """Converts the originals and judges the outputs against their readings."""

    def __init__(self, norvo, tmp):
        self.norvo, self.tmp = norvo, tmp
        self.readings = {}  # (label, variant) -> Reading
        self.second_pages = {}  # label -> the original's page 2 by psselect, or None
        self.lock = threading.Lock()

    def norvo_run(self, workdir, label, data, length, options=()):
        write(os.path.join(workdir, label + ".ps"), data)
        result = run([self.norvo, *options, f"-{length}", label + ".ps", "out"], cwd=workdir)
        output = os.path.join(workdir, label + ".out")
        produced = None
        if os.path.exists(output):
            with open(output, "rb") as f:
                produced = f.read()
        return result, produced

    def convert(self, orig, variant, length, data, mode):
        workdir = os.path.join(self.tmp, "conv", f"{orig.label}-{variant}-{length}{mode}")
        try:
            outcome = self.convert_and_judge(orig, variant, length, data, workdir, mode)
        except subprocess.TimeoutExpired as e:
            outcome = Outcome("TIMEOUT", True, f"{e.cmd[0]} ran longer than {e.timeout} s")
        except (RuntimeError, OSError) as e:
            outcome = Outcome("ERROR", True, str(e))
        must = length in MUST_GIVE_UP_AT.get(orig.label, ())
        if must and not outcome.fault and not outcome.verdict.startswith("GIVEN UP"):
            outcome = Outcome("BROKEN (did not give up)", True,
                              "a token longer than the line length cannot be kept", outcome.completed,
                              outcome.longest)
        return outcome

    def convert_and_judge(self, orig, variant, length, data, workdir, mode):
        options = dict(MODES)[mode]
        result, output = self.norvo_run(workdir, orig.label, data, length, options)
        err = result.stderr
        done = b"(done)" in result.stdout
        if result.returncode != (0 if done else 2):
            return Outcome(f"EXIT {result.returncode}", True, err.decode(errors="replace")[-2000:])
        reason = give_up_reason(err)
        if not done:
            if reason is None:
                return Outcome("NOT DONE", True, "stdout: " + repr(result.stdout[-300:])
                               + " stderr: " + repr(err[-300:]))
            if output is not None:
                return Outcome("BROKEN (a file given up left an output)", True, repr(err[:300]))
            if not GIVE_UP_LINE.search(err) or (orig.label + ".ps").encode() not in err:
                return Outcome("BAD GIVE-UP (no line naming the file and its line)", True,
                               repr(err[:300]))
            return self.judge_give_up(orig, variant, length, data, err, reason, output, workdir)
        if reason is not None:
            return Outcome("BROKEN (done, but gave up)", True, repr(err[:300]))
        if output is None:
            return Outcome("BROKEN (no output)", True, "(done) but no output file")
        judged = self.judge_output(orig, variant, length, data, err, output, workdir, mode)
        return judged if judged.fault else self.verified(orig, length, workdir, judged, options)

    def verified(self, orig, length, workdir, judged, options):
        """The same conversion with --verify: the check agrees with Ghostscript."""
        result = run([self.norvo, *options, "-f", "--verify", f"-{length}", orig.label + ".ps",
                      "out"], cwd=workdir)
        if result.returncode == 0 and b"(done)" in result.stdout:
            return judged
        return Outcome("GIVEN UP BY THE CHECK (--verify)", True,
                       result.stderr.decode(errors="replace")[-600:], judged.completed,
                       judged.longest)

    def judge_give_up(self, orig, variant, length, data, err, reason, output, workdir):
        longest = None if output is None else longest_line(output)
        if reason.startswith("Unable to split line") and SPLIT_FAILURE not in err:
            return Outcome("BAD GIVE-UP", True, "stderr: " + repr(err[:300]), longest=longest)
        reading = self.readings[orig.label, variant]
        prefix = ""
        if output is not None:
            path = os.path.join(workdir, orig.label + ".out")
            same, kept, total = is_prefix(tokens_of(path, reading.kind, workdir), reading.tokens)
            if not same:
                return Outcome("BROKEN (partial output: its tokens do not begin the original)", True,
                               f"{path}: the first top-level tokens differ", longest=longest)
            prefix = f"{kept}/{total} tokens kept"
        offending = err.split(SPLIT_FAILURE, 1)[1] if SPLIT_FAILURE in err else b""
        why = justification(orig, data, reading, reason, offending, length)
        shown = reason if not prefix else f"{reason}; {prefix}"
        if why is None:
            return Outcome(f"GIVEN UP, UNJUSTIFIED ({shown})", True,
                           "no byte-counted or binary data, no token longer than the line length: "
                           + first_line(offending), longest=longest,
                           short=f"GIVEN UP, UNJUSTIFIED ({brief(reason)})")
        return Outcome(f"GIVEN UP ({shown}; {why})", False, longest=longest,
                       short=f"given up ({brief(reason)}: {why})")

    def judge_output(self, orig, variant, length, data, err, output, workdir, mode):
        options = dict(MODES)[mode]
        reading = self.readings[orig.label, variant]
        path = os.path.join(workdir, orig.label + ".out")
        faults, details = [], []
        unexpected = err.replace(NESTING_REPORT, b"")
        unexpected = b"\n".join(l for l in unexpected.split(b"\n") if not l.startswith(b"paren_level = "))
        if unexpected.strip():
            faults.append("message")
            details.append("unexpected stderr: " + repr(err[:300]))
        pages = ghostscript.pages(path, os.path.join(workdir, "pages"))
        differs = reading.pages.difference(pages)
        if differs:
            faults.append("pages")
            details.append(f"pages: {differs} (in {pages.where})")
        out_tokens = tokens_of(path, reading.kind, workdir)
        if out_tokens != reading.tokens:
            faults.append("tokens")
            details.append(f"{reading.kind} tokens: " + first_difference(reading.tokens, out_tokens))
        longest = longest_line(output)
        if longest > length:
            faults.append(f"line too long ({longest})")
            details.append(f"a line of {longest} bytes")
        if reading.cropped is not None:
            differs = reading.cropped.difference(cropped_pages(path, workdir))
            if differs:
                faults.append("EPS box")
                details.append(f"pages cut to the bounding box (-dEPSCrop): {differs}")
        if mode == "keep-dsc":
            differs = self.second_page_difference(orig, path, workdir)
            if differs:
                faults.append("psselect")
                details.append(f"psselect -p2: {differs}")
        if mode == "seven-bit" and NOT_SEVEN_BIT.search(output):
            faults.append("not seven-bit")
            details.append(f"a byte {NOT_SEVEN_BIT.search(output).group()!r} outside printable ASCII")
        changed = CHANGED_SEVEN_BIT if mode == "seven-bit" else CHANGED_BY_RULE
        missing = untouched_lines_missing(data, output, length, b"\n" if variant == "lf" else b"\r\n",
                                          changed)
        if missing:
            faults.append("line that fits changed")
            details.append(f"line {missing[0]} of the original, which fits, is not in the output: "
                           + missing[1][:100].decode("latin-1"))
        again_dir = os.path.join(workdir, "again")
        result, again = self.norvo_run(again_dir, orig.label, output, length, options)
        if b"(done)" not in result.stdout or result.returncode != 0:
            faults.append("not idempotent (gave up)")
            details.append("the second conversion did not complete: " + repr(result.stderr[:200]))
        elif again != output:
            faults.append("not idempotent")
            details.append(f"the second conversion changed the bytes (see {again_dir})")
        if faults:
            return Outcome(f"BROKEN ({', '.join(faults)})", True, "\n  ".join(details), True, longest)
        return Outcome("same", False, completed=True, longest=longest)


    def second_page(self, path, workdir):
        """The second page that psselect picks from a file, rendered; None where it cannot."""
        picked = os.path.join(workdir, "p2.ps")
        result = run(["psselect", "-p2", path, picked])
        if result.returncode != 0 or not os.path.exists(picked):
            return None
        return ghostscript.pages(picked, os.path.join(workdir, "p2-pages"))

    def second_page_difference(self, orig, path, workdir):
        """What psselect -p2 makes differently of the output, or None where it is alike."""
        if orig.label not in self.second_pages:
            with self.lock:
                if orig.label not in self.second_pages:
                    original = write(os.path.join(self.tmp, "p2", orig.label, orig.label + ".ps"),
                                     orig.data)
                    page = self.second_page(original, os.path.dirname(original))
                    # One page, not what psselect makes of a file without pages.
                    self.second_pages[orig.label] = page if page and len(page.digests) == 1 else None
        expected = self.second_pages[orig.label]
        if expected is None:
            return None
        got = self.second_page(path, workdir)
        return "psselect failed on the output" if got is None else expected.difference(got)


def give_up_reason(err):
    """The first line of a give-up message, without the file name, or None."""
    text = err.decode("latin-1")
    for line in text.replace("\a", "").split("\n"):
        line = line.strip()
        if line.startswith("Unable to split line"):
            return line
        if line.startswith("Cannot convert"):
            return re.sub(r"^Cannot convert \S+: ", "Cannot convert: ", line)
    return None


def brief(reason):
    """A give-up's reason in a few words."""
    if reason.startswith("Unable to split line"):
        return "no place to split"
    return re.sub(r"^Cannot convert: it holds (.*?)!?$", r"\1", reason)


def first_line(data):
    return data.split(b"\n", 1)[0].split(b"\r", 1)[0][:120].decode("latin-1")


def justification(orig, data, reading, reason, offending, length):
    """Why a give-up is right, or None when nothing in the file asks for it."""
    if orig.label in BYTE_COUNTED:
        return "byte-counted data"
    if orig.label in UNCOUNTED_CHUNKS:
        words, why = UNCOUNTED_CHUNKS[orig.label]
        return why if words in reason.encode() else None
    for prefix, reasons, why in KNOWN_GIVE_UPS:
        if orig.label.startswith(prefix) and any(w in reason.encode() for w in reasons):
            if not orig.label.startswith("magick_") and length > 50:
                return None
            return why
    if BINARY.search(data):
        return "binary data"
    if not reason.startswith("Unable to split line"):
        return None
    line = offending.split(b"\n", 1)[0].split(b"\r", 1)[0]
    if line.startswith((b"%%", b"%!PS")):
        return unbreakable_dsc(data, line, length)
    names = reading.names()
    # The offending text is what norvo had buffered, line_length bytes: a
    # token at its end is read on in the original.
    at = data.find(line) if line else -1
    for m in ATOM.finditer(line):
        whole = ATOM.match(data, at + m.start()) if at >= 0 and m.end() == len(line) else m
        atom = whole.group().decode("latin-1")
        if len(atom) + 2 > length and (atom in names or NUMBER.match(atom)):
            return f"a token of {len(atom)} bytes"
    return None


def unbreakable_dsc(data, shown, length):
    """Why a DSC comment that stays cannot be broken, or None.

    shown is what norvo buffered of it (a "%%+" line begins with the rest of
    the comment's words); the comment is looked up in the original.
    """
    fragment = shown[4:] if shown.startswith(b"%%+ ") else shown
    comment = next((l for l in re.split(rb"\r\n|\r|\n", data)
                    if l.startswith(b"%") and fragment.strip() in l), None)
    if comment is None:
        return None
    comment = comment.replace(b"\t", b" ")
    whole = comment.startswith((b"%!PS", b"%%BoundingBox:"))
    if whole and len(comment) + 2 > length:
        return f"an EPS header line or bounding box of {len(comment)} bytes"
    words = comment.split(b" ")
    longest = max(len(w) for w in words[1:] + [b""])
    if not whole and (len(words[0]) + 2 > length or 4 + longest + 2 > length):
        return f"a DSC comment with a word of {max(longest, len(words[0]))} bytes"
    return None


# --- controls ---------------------------------------------------------------

def changed_once(data, old, new):
    if old not in data:
        raise RuntimeError(f"control: {old!r} is not in the original")
    return data.replace(old, new, 1)


def damaged_ascii85(data):
    """A copy with one character changed in the middle of the ASCII85 data read by a filter."""
    start = data.find(b"/ASCII85Decode filter")
    lines = data[start:].split(b"\n")
    rows = [i for i, line in enumerate(lines)
            if len(line.strip()) >= 60 and b" " not in line.strip() and b"~>" not in line]
    if start < 0 or not rows:
        raise RuntimeError("control: no ASCII85 data line found")
    i = rows[len(rows) // 2]
    line = lines[i]
    pos = len(line) // 2
    lines[i] = line[:pos] + (b"!" if line[pos:pos + 1] != b"!" else b"#") + line[pos + 1:]
    return data[:start] + b"\n".join(lines)


def dropped_eexec_line(data):
    """A copy with the tenth line after the first currentfile eexec left out."""
    start = data.find(b"currentfile eexec")
    if start < 0:
        raise RuntimeError("control: no currentfile eexec found")
    lines = data[start:].split(b"\n")
    del lines[10]
    return data[:start] + b"\n".join(lines)


def static_broken_copies(by_label):
    """Fixture copies that must scan differently: (what, label, bytes)."""
    if "corner_cases" not in by_label:
        return []
    fixture = by_label["corner_cases"].data
    man = next((o for label, o in by_label.items() if label.startswith("man_")), None)
    copies = [
        ("backslash-newline outside a string", "corner_cases",
         changed_once(fixture, b"1\t2\tadd", b"1\t2\\\nadd")),
        ("//name split into / /name", "corner_cases", changed_once(fixture, b"//add", b"/ /add")),
        ("line end inside a string without backslash", "corner_cases",
         changed_once(fixture, b"(indented)", b"(inden\r\nted)")),
        ("a % inside a string taken for a comment", "corner_cases",
         changed_once(fixture, b"(50% of 100% is %d", b"(50")),
    ]
    if "ctrl_d_between_tokens" in by_label:
        copies.append(("Control-D characters between tokens removed", "ctrl_d_between_tokens",
                       by_label["ctrl_d_between_tokens"].data.replace(b"\x04", b"")))
    if man is not None:
        copies.append(("backslash-CR LF outside a string", man.label,
                       changed_once(man.data, b"}bind def", b"}\\\r\nbind def")))
    return copies


# Originals to damage, where the family has them: (what, label, damage).
DAMAGED = (
    ("one ASCII85 character of the image data changed", "cairo_image", damaged_ascii85),
    ("one ASCII85 character of the image data changed", "pdftops3_image", damaged_ascii85),
    ("one ASCII85 character of the image data changed", "subfile_to_ascii85_end", damaged_ascii85),
    ("one eexec line dropped", "tex_dvips", dropped_eexec_line),
    ("one eexec line dropped", "cairo_text", dropped_eexec_line),
    ("one eexec line dropped", "groff_eexec", dropped_eexec_line),
)


def run_controls(judge, by_label, pool):
    """Runs the self-checks; returns the failures (empty when sound) and what was checked."""
    tmp = os.path.join(judge.tmp, "controls")
    failures, checks, kinds = [], [], {}

    def count(kind):
        kinds[kind] = kinds.get(kind, 0) + 1

    for label, orig in by_label.items():
        lf, crlf = judge.readings[label, "lf"], judge.readings[label, "crlf"]
        if label in BYTE_COUNTED:
            continue
        count("CR LF copies render and read as the original")
        differs = lf.pages.difference(crlf.pages)
        if differs:
            failures.append(f"control: the CR LF copy of {label} renders differently: {differs}")
        if lf.tokens != crlf.tokens:
            failures.append(f"control: the CR LF copy of {label} reads differently: "
                            + first_difference(lf.tokens, crlf.tokens))

    def run_pages_match(orig):
        path = write(os.path.join(tmp, orig.label, orig.label + ".ps"), orig.data)
        tokens, pages = ghostscript.run_tokens(path, os.path.join(tmp, orig.label, "run"),
                                               os.path.join(tmp, orig.label, "run-pages"))
        differs = judge.readings[orig.label, "lf"].pages.difference(pages)
        if differs:
            return f"control: the token run of {orig.label} renders differently from a plain run: {differs}"
        return None

    def run_reads_as_scan(orig):
        path = write(os.path.join(tmp, orig.label + "-scan", orig.label + ".ps"), orig.data)
        tokens = ghostscript.run_tokens(path, os.path.join(tmp, orig.label + "-scan", "run"))
        scanned = judge.readings[orig.label, "lf"].tokens
        if tokens[:-1] != scanned or tokens[-1:] != ["end"]:
            return (f"control: the token run of {orig.label} reads other tokens than the scan: "
                    + first_difference(scanned, tokens))
        return None

    def renders_differently(what, orig, data, i):
        path = write(os.path.join(tmp, f"damaged{i}", orig.label + ".ps"), data)
        pages = ghostscript.pages(path, os.path.join(tmp, f"damaged{i}", "pages"))
        if judge.readings[orig.label, "lf"].pages.difference(pages) is None:
            return f"control: a copy of {orig.label} with {what} renders the same"
        return None

    def scans_differently(what, label, data, i):
        path = write(os.path.join(tmp, f"broken{i}", label + ".ps"), data)
        if ghostscript.scan_tokens(path) == judge.readings[label, "lf"].tokens:
            return f"control: a copy of {label} with {what} scans the same"
        return None

    for orig in by_label.values():
        if judge.readings[orig.label, "lf"].kind == "run":
            checks.append(pool.submit(run_pages_match, orig))
            count("token runs render as plain runs")
    if "man_norvo" in by_label:
        checks.append(pool.submit(run_reads_as_scan, by_label["man_norvo"]))
        count("token runs read as the scan (man_norvo)")
    for i, (what, label, damage) in enumerate(DAMAGED):
        if label in by_label:
            checks.append(pool.submit(renders_differently, what, by_label[label],
                                      damage(by_label[label].data), i))
            count(f"a copy of {label} with {what} renders differently")
    for i, (what, label, data) in enumerate(static_broken_copies(by_label)):
        checks.append(pool.submit(scans_differently, what, label, data, i))
        count("broken fixture copies scan differently")
    for fut in checks:
        try:
            failure = fut.result()
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
            failure = f"control: {e}"
        if failure:
            failures.append(failure)
    return failures, [f"{n} {kind}" if n > 1 else kind for kind, n in kinds.items()]


# --- the run ----------------------------------------------------------------

def read_originals(judge, originals, pool):
    """Reads every original and its CR LF copy: pages, and tokens of the right kind."""
    base = os.path.join(judge.tmp, "originals")
    paths = {}
    for orig in originals:
        for variant, _ in VARIANTS:
            data = orig.data if variant == "lf" else crlf_copy(orig.data)
            paths[orig.label, variant] = write(os.path.join(base, f"{orig.label}-{variant}",
                                                            orig.label + ".ps"), data)
    scans = {o.label: pool.submit(ghostscript.scan_tokens, paths[o.label, "lf"]) for o in originals}
    kinds = {label: "run" if made.mentions_currentfile(fut.result()) else "scan"
             for label, fut in scans.items()}
    futures = {key: pool.submit(read_file, path, kinds[key[0]], os.path.dirname(path))
               for key, path in paths.items()}
    for key, fut in futures.items():
        judge.readings[key] = fut.result()


def convert_all(judge, originals, pool):
    futures = {}
    for orig in originals:
        for variant, _ in VARIANTS:
            data = orig.data if variant == "lf" else crlf_copy(orig.data)
            for length in LENGTHS:
                for mode, _ in MODES:
                    futures[orig.label, variant, length, mode] = pool.submit(
                        judge.convert, orig, variant, length, data, mode)
    return {key: fut.result() for key, fut in futures.items()}


def shown_label(orig, mode):
    return orig.label + (f" --{mode}" if mode else "")


def summary_rows(originals, outcomes):
    """Per line length: completed conversions, longest line of those and of any output."""
    rows = []
    for length in LENGTHS:
        mine = [outcomes[o.label, v, length, m] for o in originals for v, _ in VARIANTS
                for m, _ in MODES]
        done = [o for o in mine if o.completed]
        any_output = [o.longest for o in mine if o.longest is not None]
        rows.append((str(length), f"{len(done)} of {len(mine)}",
                     str(max((o.longest for o in done), default="-")),
                     str(max(any_output, default="-"))))
    return rows


def table_rows(originals, outcomes):
    rows = []
    for orig in originals:
        for mode, _ in MODES:
            for length in LENGTHS:
                rows.append((shown_label(orig, mode), orig.generator, str(length),
                             outcomes[orig.label, "lf", length, mode].verdict,
                             outcomes[orig.label, "crlf", length, mode].verdict))
    return rows


def matrix_rows(originals, outcomes):
    """One row for each original, one column for each line length (LF and CR LF together)."""
    rows = []
    for orig in originals:
        for mode, _ in MODES:
            cells = []
            for length in LENGTHS:
                lf, crlf = (outcomes[orig.label, v, length, mode].short for v, _ in VARIANTS)
                cells.append(lf if lf == crlf else f"LF: {lf}; CR LF: {crlf}")
            rows.append((shown_label(orig, mode), orig.generator, *cells))
    return rows


MATRIX_HEAD = ("original", "generator", *(str(length) for length in LENGTHS))
TABLE_HEAD = ("original", "generator", "length", "LF", "CR LF")
SUMMARY_HEAD = ("length", "completed", "longest line (completed)", "longest line (any output)")


def print_plain(head, rows):
    rows = [head] + rows
    widths = [max(len(row[i]) for row in rows) for i in range(len(head))]
    for n, row in enumerate(rows):
        print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
        if n == 0:
            print("  ".join("-" * w for w in widths))


def markdown(head, rows):
    escape = lambda cell: cell.replace("|", "\\|")
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(escape(c) for c in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


ORIGINALS_HEAD = ("original", "generator", "bytes", "pages", "tokens compared")


def originals_rows(originals, readings):
    rows = []
    for orig in originals:
        reading = readings[orig.label, "lf"]
        kind = ("scan of the whole file" if reading.kind == "scan"
                else "as read while it runs (reads data with currentfile)")
        rows.append((orig.label, orig.generator, str(len(orig.data)), str(len(reading.pages.digests)),
                     f"{len(reading.tokens)} lines, {kind}"))
    return rows


def write_report(path, tmp, norvo, originals, readings, outcomes, failures, controls, missing, seconds):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# Interpreter test: {norvo}\n\n")
        f.write(f"{len(outcomes)} conversions of {len(originals)} originals in {seconds:.0f} s; "
                f"pages rendered at {ghostscript.RESOLUTION} dpi.\n\n")
        f.write(markdown(MATRIX_HEAD, matrix_rows(originals, outcomes)))
        f.write("\n" + markdown(TABLE_HEAD, table_rows(originals, outcomes)))
        f.write("\n" + markdown(SUMMARY_HEAD, summary_rows(originals, outcomes)))
        f.write("\n" + markdown(ORIGINALS_HEAD, originals_rows(originals, readings)))
        f.write("\nControls: " + "; ".join(controls) + ".\n")
        if missing:
            f.write("\nLeft out:\n\n" + "".join(f"- {m}\n" for m in missing))
        if failures:
            f.write(f"\n{len(failures)} faults (first lines):\n\n")
            f.write("".join(f"- {fault.splitlines()[0].replace(tmp + os.sep, '')}\n" for fault in failures))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--norvo", required=True, help="the built program")
    parser.add_argument("--repo", default=os.path.dirname(os.path.dirname(made.HERE)))
    parser.add_argument("--family", action="append", choices=made.FAMILIES,
                        help="originals to make (repeatable; default: all)")
    parser.add_argument("--report", help="write the tables as Markdown to this file")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    opts = parser.parse_args()
    norvo = os.path.abspath(opts.norvo)
    if not os.access(norvo, os.X_OK):
        print(f"FAIL: {norvo} is not an executable program")
        return 1
    if shutil.which("gs") is None:
        skip("gs is not installed (scripts/install-deps.sh installs ghostscript)")
    families = opts.family or list(made.FAMILIES)
    if "typeset" in families:
        for tool in ("groff", "enscript"):
            if shutil.which(tool) is None:
                skip(f"{tool} is not installed (scripts/install-deps.sh installs it)")

    started = time.monotonic()
    tmp = tempfile.mkdtemp(prefix="norvo-interp-")
    try:
        maker = made.Maker(opts.repo, os.path.join(tmp, "made"), made.python_with_cairo())
        originals = maker.make(families)
        for note in maker.missing:
            print(f"MISSING, LEFT OUT: {note}", flush=True)
        if not originals:
            skip(f"no original of {', '.join(families)} could be made")
        by_label = {o.label: o for o in originals}
        judge = Judge(norvo, tmp)
        phases = [("made", time.monotonic())]
        with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            read_originals(judge, originals, pool)
            phases.append(("read", time.monotonic()))
            failures, controls = run_controls(judge, by_label, pool)
            phases.append(("controls", time.monotonic()))
            outcomes = convert_all(judge, originals, pool)
            phases.append(("converted and judged", time.monotonic()))
        picked = sorted(label for label, page in judge.second_pages.items() if page is not None)
        controls.append(f"psselect -p2 compared on {len(picked)} originals ({', '.join(picked)})")
        eps = sorted(o.label for o in originals if judge.readings[o.label, "lf"].cropped is not None)
        controls.append(f"{len(eps)} EPS originals cut to their bounding box ({', '.join(eps)})")

        for (label, variant, length, mode), outcome in outcomes.items():
            if outcome.fault:
                shown = f"{label} {variant} -{length}" + (f" --{mode}" if mode else "")
                failures.append(f"{shown}: {outcome.verdict}: {outcome.detail}")

        print()
        print_plain(TABLE_HEAD, table_rows(originals, outcomes))
        print()
        print_plain(SUMMARY_HEAD, summary_rows(originals, outcomes))
        print()
        for orig in originals:
            reading = judge.readings[orig.label, "lf"]
            print(f"{orig.label}: {len(orig.data)} bytes, {len(reading.pages.digests)} pages, "
                  f"{len(reading.tokens)} token lines ({reading.kind}), from {orig.source}")
        seconds = time.monotonic() - started
        steps = ", ".join(f"{name} {t - before:.1f} s"
                          for (name, t), (_, before) in zip(phases, [("", started)] + phases))
        print("\ncontrols: " + "; ".join(controls))
        print(f"\n{len(outcomes)} conversions in {seconds:.1f} s (originals {steps})")
        if opts.report:
            write_report(opts.report, tmp, norvo, originals, judge.readings, outcomes, failures, controls,
                         maker.missing, seconds)
        for note in maker.missing:
            print(f"MISSING, LEFT OUT: {note}")
        if failures:
            print(f"\nFAULTS ({len(failures)}):")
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
