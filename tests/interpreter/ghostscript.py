"""What Ghostscript makes of a PostScript file: its pages and its tokens.

pages():        every page rendered (png16m at a low resolution), as the
                SHA-256 of each PNG file, and Ghostscript's exit code; an
                EPS file's also cut to its bounding box.
scan_tokens():  the token stream as the scanner reads the file, without
                running it (tokens.ps).
run_tokens():   the token stream as the interpreter reads it while it runs
                the program (run_tokens.ps): data that the program reads
                itself with currentfile is not in it.
"""

import hashlib
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
TOKENS_PS = os.path.join(HERE, "tokens.ps")
RUN_TOKENS_PS = os.path.join(HERE, "run_tokens.ps")
RESOLUTION = 36
TIMEOUT = 180
GS = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"]


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=TIMEOUT, **kw)


class Pages:
    """The rendered pages of one file."""

    def __init__(self, exit_code, digests, where):
        self.exit_code, self.digests, self.where = exit_code, digests, where

    def difference(self, other):
        """What differs from the other file's pages, or None when they are the same."""
        if self.digests != other.digests:
            if len(self.digests) != len(other.digests):
                return f"{len(other.digests)} pages instead of {len(self.digests)}"
            first = next(i for i, (a, b) in enumerate(zip(self.digests, other.digests)) if a != b)
            count = sum(a != b for a, b in zip(self.digests, other.digests))
            return f"page {first + 1} differs ({count} of {len(self.digests)} pages differ)"
        if self.exit_code != other.exit_code:
            return f"Ghostscript's exit code {other.exit_code} instead of {self.exit_code}"
        return None


def pages(path, outdir, eps_crop=False):
    """Renders every page of a file into outdir; returns its Pages.

    With eps_crop each page is cut to the EPS file's bounding box
    (-dEPSCrop), as a program that places an EPS reads it.
    """
    os.makedirs(outdir, exist_ok=True)
    crop = ["-dEPSCrop"] if eps_crop else []
    result = run([*GS, *crop, "-sDEVICE=png16m", f"-r{RESOLUTION}",
                  "-sOutputFile=" + os.path.join(outdir, "page%05d.png"), path])
    return Pages(result.returncode, digests_in(outdir), outdir)


def digests_in(outdir):
    digests = []
    for name in sorted(n for n in os.listdir(outdir) if n.endswith(".png")):
        with open(os.path.join(outdir, name), "rb") as f:
            digests.append(hashlib.sha256(f.read()).hexdigest())
    return digests


def scan_tokens(path):
    """The canonical token stream of a file, as Ghostscript's scanner reads it."""
    result = run([*GS, "-dNODISPLAY", f"--permit-file-read={path}", f"-sDoc={path}", TOKENS_PS])
    if result.returncode != 0 or result.stderr:
        raise RuntimeError(f"gs failed on {path}: {result.stderr.decode(errors='replace')}")
    return without_top_level_ctrl_d(result.stdout.decode("latin-1").splitlines())


def without_top_level_ctrl_d(lines):
    """Leaves out the Control-D characters of a file's top level.

    Ghostscript's scanner reads a Control-D outside strings as a token of its
    own, the name of systemdict's empty procedure: at the top level it parts
    the tokens beside it and running it does nothing, as white space would.
    (Inside a procedure it stays an element, and so stays in the lines.)
    """
    return [line for line in lines if line != "name \\04"]


def run_tokens(path, workdir, pages_dir=None):
    """The token stream of a file as the interpreter reads it while it runs it.

    With pages_dir the run also renders the pages there (to show that the
    program runs as it does without the loop) and returns (tokens, Pages).
    """
    os.makedirs(workdir, exist_ok=True)
    combined = os.path.join(workdir, "run.ps")
    out = os.path.join(workdir, "run.tokens")
    with open(RUN_TOKENS_PS, "rb") as f, open(path, "rb") as g, open(combined, "wb") as h:
        program = g.read()
        # Ghostscript ends a file that it takes for EPS by its header with a
        # showpage of its own; behind the loop's header it takes none for EPS.
        eps = program.startswith(b"%!PS-Adobe-3.0 EPSF")
        h.write(f.read() + b"\n" + program + (b"\nshowpage\n" if eps else b""))
    if pages_dir is None:
        device = ["-sDEVICE=nullpage"]
    else:
        os.makedirs(pages_dir, exist_ok=True)
        device = ["-sDEVICE=png16m", f"-r{RESOLUTION}",
                  "-sOutputFile=" + os.path.join(pages_dir, "page%05d.png")]
    result = run([*GS, *device, f"--permit-file-write={out}", f"-sTokens={out}", combined])
    if not os.path.exists(out):
        raise RuntimeError(f"the token run wrote nothing for {path}: "
                           + result.stderr.decode(errors="replace")[-500:])
    with open(out, "rb") as f:
        lines = without_top_level_ctrl_d(
            without_eexec_zeros(f.read().decode("latin-1").splitlines()))
    if pages_dir is None:
        return lines
    return lines, Pages(result.returncode, digests_in(pages_dir), pages_dir)


def without_eexec_zeros(lines):
    """Shows the zeros that end an eexec section as one line.

    A Type 1 font's encrypted part is followed by 512 zeros and cleartomark;
    the zeros are padding that the decryption may or may not read, and the
    interpreter scans the rest as numbers that cleartomark throws away. How
    many such numbers there are depends only on where the lines break.
    """
    kept, after_eexec = [], False
    for line in lines:
        if after_eexec and line == "int 0":
            if kept[-1] != "zeros after eexec":
                kept.append("zeros after eexec")
            continue
        after_eexec = line == "name eexec"
        kept.append(line)
    return kept
