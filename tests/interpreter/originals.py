"""Makes the PostScript originals of the interpreter test with real generators.

Originals come in families, one CTest entry each, so that ctest -j runs
them side by side:

  typeset  man pages typeset by groff, listings of Norvo's sources by
           enscript, a groff page that downloads a Type 1 font
           (currentfile eexec), and the fixtures beside this script
  pdf      PDFs made by ps2pdf (a groff -ms document of several pages,
           the cairo image page, the cairo page of text, a raster image and
           embedded fonts) and by groff -Tpdf (a man page), each turned
           back into PostScript by pdftops -level1, -level2 and -level3 and
           pdftocairo -ps (poppler-utils), by pdf2ps (Ghostscript's
           ps2write) and by Ghostscript's eps2write
  cairo    a raster image page and a text page written by cairo's
           PostScript surface
  tex      a plain TeX page through tex and dvips (Type 1 fonts)
  magick   ImageMagick's three PostScript writers (eps2:, epsf:, eps3:, the
           writers of ps2:, ps: and ps3:, which Debian's policy for
           ImageMagick does not let write under those names) on an RGB, a
           palette and a grey image, uncompressed (ASCII85 or hex data):
           parameter lines read with readline, the file kept under a name
  eps      EPS files whose bounding box must stand in the output: cairo's
           PostScript surface in EPS mode, a matplotlib figure (its ps
           backend) and a gnuplot plot (its postscript eps terminal)

A generator that the machine lacks is reported and its originals are left
out; the others still run.
"""

import concurrent.futures
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILIES = ("typeset", "pdf", "cairo", "tex", "magick", "eps")

# Man pages to typeset; bash's is the long one. Those that the machine lacks
# are left out; Norvo's own manual page from the repository is always there.
MAN_PAGES = ("bash", "find", "sed", "ls", "groff")
# Sources of the repository to list with enscript (missing ones are left out).
SOURCES = (
    "text/string.cpp",
    "engine/convert/line_scanner.cpp",
    "engine/convert/line_splitter.cpp",
    "tests/interpreter/tokens.ps",
    "tests/interpreter/interp_test.py",
)
FIXTURES = ("corner_cases.ps", "unbreakable.ps", "ascii85.ps", "in_file_data.ps", "byte_counted.ps",
            "run_at_once.ps", "nested_hex.ps", "strings_with_tabs.ps",
            "unused_readers.ps", "ctrl_d_between_tokens.ps", "readline_parameters.ps",
            "stored_file.ps", "hex_comments.ps", "subfile_to_ascii85_end.ps", "def_alias_reader.ps",
            "dictionary_source.ps", "redefined_readstring.ps", "ascii85_chunks.ps",
            "counted_stream_in_its_line.ps", "subfile_end_string.ps", "subfile_own_count.ps",
            "subfile_empty_forms.ps", "hex_filter_comments.ps", "stored_stream_reader.ps",
            "reader_defined_when_run.ps")

# PostScript from a PDF: label prefix, generator shown in the table, command.
PDF_TO_PS = (
    ("pdftops1", "pdftops -level1", ["pdftops", "-level1"]),
    ("pdftops2", "pdftops -level2", ["pdftops", "-level2"]),
    ("pdftops3", "pdftops -level3", ["pdftops", "-level3"]),
    ("pdftocairo", "pdftocairo -ps", ["pdftocairo", "-ps"]),
    ("pdf2ps", "pdf2ps (ps2write)", ["pdf2ps"]),
    ("eps2write", "gs -sDEVICE=eps2write",
     ["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=eps2write"]),
)

# ImageMagick: its PostScript writers, by the coder names that Debian's
# security policy leaves open, and the images they write.
MAGICK_WRITERS = (("eps2", "ImageMagick eps2: (the ps2 writer)"),
                  ("epsf", "ImageMagick epsf: (the ps writer)"),
                  ("eps3", "ImageMagick eps3: (the ps3 writer)"))
MAGICK_IMAGES = (("rgb", ["gradient:red-blue"]),
                 ("palette", ["gradient:red-blue", "-colors", "6", "-type", "Palette"]),
                 ("grey", ["gradient:white-black", "-type", "Grayscale"]))

# A text in Latin-1, which enscript writes into its strings as it is: bytes
# above 127 for --seven-bit to write as escapes.
LATIN1_TEXT = ("Caf\u00e9, na\u00efve, \u00fcber, se\u00f1or: 50 % (\u00bd) \\ \u00a9 \u00ab\u00bb\n"
               "Norvo \u00e9crit les octets au-del\u00e0 de 127 en \u00e9chappements.\n" * 40).encode("latin-1")

# A matplotlib figure and a gnuplot plot, each written as EPS.
MATPLOTLIB_EPS = """
import sys
import matplotlib
matplotlib.use("ps")
import matplotlib.pyplot as plt
fig, ax = plt.subplots(figsize=(4, 3))
ax.plot([0, 1, 2, 3, 4], [1, 3, 2, 4, 3], label="(a) 50%")
ax.set_title("Norvo: an EPS figure")
ax.legend()
fig.savefig(sys.argv[1])
"""
GNUPLOT_EPS = """set terminal postscript eps enhanced color font "Helvetica,12"
set output "{out}"
set title "An EPS plot (50%)"
plot sin(x) title "sin(x)", cos(x) title "cos(x)"
"""

# A plain TeX page: several fonts (roman, bold, italic, math) so that dvips
# embeds several Type 1 fonts.
TEX_PAGE = rb"""\hsize=4.5in \parindent=0pt \nopagenumbers
Norvo keeps PostScript text: (parentheses), 50\% signs, a backslash
$\backslash$ and braces $\{\,\}$ travel unchanged.

{\bf Bold type} and {\it italic type}; $\sum_{i=1}^n i = {n(n+1)\over 2}$ and
$\sqrt{x^2+y^2}\le |x|+|y|$.

\bigskip
{\tt currentfile eexec} and {\sl slanted text} close the page.
\bye
"""

# A groff page that needs FreeEuro, a font that groff downloads into its
# output (devps/download) as a Type 1 font in currentfile eexec form.
GROFF_EURO_PAGE = rb""".ps 14
Prices: 100 \f[EURO]\N'0'\fP, 250 \f[EURO]\N'4'\fP and (200%) of them.
.sp
The euro sign comes from a font that groff embeds itself.
"""


class Original:
    """One PostScript file to convert: where it comes from and its bytes."""

    def __init__(self, label, family, generator, data, source):
        self.label, self.family, self.generator = label, family, generator
        self.data, self.source = data, source


class Maker:
    """Makes the originals of some families in a scratch directory."""

    def __init__(self, repo, scratch, python_with_cairo):
        self.repo, self.scratch = repo, scratch
        self.python_with_cairo = python_with_cairo
        self.missing = []  # what could not be made, and why
        os.makedirs(scratch, exist_ok=True)

    # --- helpers

    def lack(self, what, why):
        self.missing.append(f"{what}: {why}")

    def run(self, args, cwd=None, stdin=None):
        result = subprocess.run(args, cwd=cwd or self.scratch, input=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed ({result.returncode}): "
                               + result.stderr.decode(errors="replace")[-500:])
        return result.stdout

    def path(self, name):
        return os.path.join(self.scratch, name)

    @staticmethod
    def postscript(data, what):
        if not data.startswith(b"%!PS"):
            raise RuntimeError(f"{what} did not write PostScript")
        return data

    # --- typeset

    def groff(self, text, macros):
        return self.postscript(self.run(["groff", *macros, "-Tps"], stdin=text), "groff")

    def man_page(self, source):
        opener = gzip.open if source.endswith(".gz") else open
        with opener(source, "rb") as f:
            return self.groff(f.read(), ["-man"])

    def listing(self, path):
        return self.postscript(self.run(["enscript", "-q", "-p", "-", path]), "enscript")

    def latin1_listing(self, path):
        return self.postscript(self.run(["enscript", "-q", "-X", "latin1", "-p", "-", path]),
                               "enscript")

    def typeset_jobs(self):
        jobs = []
        for name in MAN_PAGES:
            hits = sorted(glob.glob(f"/usr/share/man/man[1-9]/{name}.[1-9]*"))
            if not hits:
                self.lack(f"man_{name}", f"no man page source for {name} on this machine")
                continue
            jobs.append((f"man_{name}", "groff -man -Tps", self.man_page, hits[0]))
        jobs.append(("man_norvo", "groff -man -Tps", self.man_page, os.path.join(self.repo, "norvo.1")))
        for rel in SOURCES:
            path = os.path.join(self.repo, rel)
            if not os.path.exists(path):
                self.lack(rel, "does not exist")
                continue
            jobs.append(("src_" + os.path.basename(rel).replace(".", "_"), "enscript", self.listing, path))
        latin1 = self.path("latin1.txt")
        with open(latin1, "wb") as f:
            f.write(LATIN1_TEXT)
        jobs.append(("src_latin1", "enscript -X latin1", self.latin1_listing, latin1))
        devps = "/usr/share/groff/current/font/devps"
        if os.path.exists(os.path.join(devps, "EURO")) and os.path.exists(os.path.join(devps, "freeeuro.pfa")):
            jobs.append(("groff_eexec", "groff -Tps (downloads FreeEuro)",
                         lambda text: self.groff(text, []), GROFF_EURO_PAGE))
        else:
            self.lack("groff_eexec", f"groff has no FreeEuro font in {devps}")
        return jobs

    # --- pdf

    def ms_document(self):
        """A groff -ms document of several pages, made of README.md's paragraphs."""
        with open(os.path.join(self.repo, "README.md"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        out = [".TL", "Norvo", ".AU", "The README, typeset", ".PP"]
        for line in lines:
            line = line.replace("\\", "\\e")
            if line.startswith("#"):
                out += [".SH", line.lstrip("# ").strip() or "Section", ".PP"]
            elif not line.strip():
                out.append(".PP")
            elif line.startswith("    ") or line.startswith("|"):
                out += [".nf", "\\f(CR" + line + "\\fP", ".fi"]
            else:
                out.append(("\\&" if line[0] in ".'" else "") + line)
        return ("\n".join(out) + "\n").encode("ascii", errors="replace")

    def pdf_sources(self):
        """The PDFs to turn back into PostScript: [(name, path)]."""
        pdfs = []
        doc_ps = self.path("doc.ps")
        with open(doc_ps, "wb") as f:
            f.write(self.groff(self.ms_document(), ["-ms"]))
        self.run(["ps2pdf", doc_ps, self.path("doc.pdf")])
        pdfs.append(("doc", self.path("doc.pdf")))
        # A man page straight to PDF by groff's own PDF writer: pdf2ps makes
        # content lines of it longer than 80 bytes inside its streams.
        man = next((hit for name in ("grep", "sed", "ls")
                    for hit in sorted(glob.glob(f"/usr/share/man/man1/{name}.1*"))), None)
        if man is not None:
            opener = gzip.open if man.endswith(".gz") else open
            with opener(man, "rb") as f:
                pdf = self.run(["groff", "-man", "-Tpdf"], stdin=f.read())
            with open(self.path("man.pdf"), "wb") as f:
                f.write(pdf)
            pdfs.append(("man", self.path("man.pdf")))
        else:
            self.lack("*_man (a man page as PDF)", "no grep, sed or ls man page on this machine")
        if self.python_with_cairo:
            image_ps = self.path("image.ps")
            self.cairo_page("image", image_ps)
            self.run(["ps2pdf", image_ps, self.path("image.pdf")])
            pdfs.append(("image", self.path("image.pdf")))
            # A page with text, a raster image and embedded fonts.
            page_ps = self.path("page.ps")
            self.cairo_page("page", page_ps)
            self.run(["ps2pdf", page_ps, self.path("page.pdf")])
            pdfs.append(("page", self.path("page.pdf")))
        else:
            self.lack("*_image (the image PDF)", "no Python with the cairo module (python3-cairo)")
        return pdfs

    def from_pdf(self, command, pdf, out):
        if command[0] == "gs":
            self.run([*command, "-sOutputFile=" + out, pdf])
        else:
            self.run([*command, pdf, out])
        with open(out, "rb") as f:
            return self.postscript(f.read(), command[0])

    def pdf_jobs(self):
        for tool in ("ps2pdf", "pdf2ps"):
            if shutil.which(tool) is None:
                self.lack("pdf family", f"{tool} (ghostscript) is not installed")
                return []
        if shutil.which("groff") is None:
            self.lack("pdf family", "groff is not installed")
            return []
        jobs = []
        try:
            pdfs = self.pdf_sources()
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
            self.lack("pdf family", f"the PDFs could not be made: {e}")
            return []
        for prefix, generator, command in PDF_TO_PS:
            if shutil.which(command[0]) is None:
                self.lack(f"{prefix}_*", f"{command[0]} is not installed (poppler-utils)")
                continue
            for name, pdf in pdfs:
                label = f"{prefix}_{name}"
                out = self.path(label + ".ps")
                jobs.append((label, f"ps2pdf + {generator}",
                             lambda arg: self.from_pdf(*arg), (command, pdf, out)))
        return jobs

    # --- cairo

    def cairo_page(self, kind, out):
        self.run([self.python_with_cairo, os.path.join(HERE, "cairo_page.py"), kind, out])
        with open(out, "rb") as f:
            return self.postscript(f.read(), "cairo")

    def cairo_jobs(self):
        if not self.python_with_cairo:
            self.lack("cairo family", "no Python with the cairo module (python3-cairo)")
            return []
        return [(f"cairo_{kind}", "cairo PSSurface", lambda arg: self.cairo_page(*arg),
                 (kind, self.path(f"cairo_{kind}.ps"))) for kind in ("image", "text")]

    # --- tex

    def tex_page(self, _):
        work = self.path("tex")
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, "page.tex"), "wb") as f:
            f.write(TEX_PAGE)
        self.run(["tex", "-interaction=batchmode", "page.tex"], cwd=work)
        self.run(["dvips", "-q", "-o", "page.ps", "page.dvi"], cwd=work)
        with open(os.path.join(work, "page.ps"), "rb") as f:
            return self.postscript(f.read(), "dvips")

    def tex_jobs(self):
        for tool, package in (("tex", "texlive-binaries, texlive-base"), ("dvips", "texlive-binaries")):
            if shutil.which(tool) is None:
                self.lack("tex family", f"{tool} is not installed ({package})")
                return []
        return [("tex_dvips", "tex + dvips", self.tex_page, None)]

    # --- magick

    @staticmethod
    def image_magick():
        """ImageMagick's convert, or None (a stand-in convert that is no ImageMagick does not count)."""
        for name in ("convert-im6.q16", "convert"):
            path = shutil.which(name)
            if path is None:
                continue
            probe = subprocess.run([path, "-version"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, timeout=60)
            if probe.returncode == 0 and b"ImageMagick" in probe.stdout:
                return path
        return None

    def magick_page(self, arg):
        convert, image, writer = arg
        source = self.path(f"magick_{writer}_{image}.png")
        self.run([convert, "-size", "60x40", *dict(MAGICK_IMAGES)[image], source])
        out = self.path(f"magick_{writer}_{image}.ps")
        self.run([convert, source, "-compress", "none", f"{writer}:{out}"])
        with open(out, "rb") as f:
            return self.postscript(f.read(), f"ImageMagick {writer}:")

    def magick_jobs(self):
        convert = self.image_magick()
        if convert is None:
            self.lack("magick family", "ImageMagick's convert is not installed (imagemagick)")
            return []
        return [(f"magick_{writer}_{image}", generator, self.magick_page, (convert, image, writer))
                for writer, generator in MAGICK_WRITERS for image, _ in MAGICK_IMAGES]

    # --- eps

    def eps_file(self, arg):
        kind, out = arg
        if kind == "cairo":
            self.run([self.python_with_cairo, os.path.join(HERE, "cairo_page.py"), "eps", out])
        elif kind == "matplotlib":
            self.run(["/usr/bin/python3", "-c", MATPLOTLIB_EPS, out])
        else:
            self.run(["gnuplot"], stdin=GNUPLOT_EPS.format(out=out).encode())
        with open(out, "rb") as f:
            return self.postscript(f.read(), kind)

    def eps_jobs(self):
        jobs = []
        if self.python_with_cairo:
            jobs.append(("eps_cairo", "cairo PSSurface (EPS)", self.eps_file,
                         ("cairo", self.path("eps_cairo.eps"))))
        else:
            self.lack("eps_cairo", "no Python with the cairo module (python3-cairo)")
        probe = subprocess.run(["/usr/bin/python3", "-c", "import matplotlib"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if probe.returncode == 0:
            jobs.append(("eps_matplotlib", "matplotlib (ps backend, EPS)", self.eps_file,
                         ("matplotlib", self.path("eps_matplotlib.eps"))))
        else:
            self.lack("eps_matplotlib", "matplotlib is not installed (python3-matplotlib)")
        if shutil.which("gnuplot") is not None:
            jobs.append(("eps_gnuplot", "gnuplot (postscript eps)", self.eps_file,
                         ("gnuplot", self.path("eps_gnuplot.eps"))))
        else:
            self.lack("eps_gnuplot", "gnuplot is not installed (gnuplot-nox)")
        return jobs

    # --- all

    def make(self, families):
        jobs = []
        for family in families:
            for label, generator, make, arg in getattr(self, family + "_jobs")():
                jobs.append((label, family, generator, make, arg))
        originals = []
        with concurrent.futures.ThreadPoolExecutor() as pool:
            made = [(job, pool.submit(job[3], job[4])) for job in jobs]
            for (label, family, generator, _, arg), fut in made:
                try:
                    data = fut.result()
                except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
                    self.lack(label, f"{generator} failed: {e}")
                    continue
                source = arg if isinstance(arg, str) else generator
                originals.append(Original(label, family, generator, data, source))
        if "typeset" in families:
            for name in FIXTURES:
                path = os.path.join(HERE, "fixtures", name)
                with open(path, "rb") as f:
                    originals.append(Original(os.path.splitext(name)[0], "typeset", "fixture",
                                              f.read(), path))
        return originals


def python_with_cairo():
    """A Python interpreter that has the cairo module, or None."""
    for python in (sys.executable, "/usr/bin/python3"):
        if python and os.access(python, os.X_OK):
            probe = subprocess.run([python, "-c", "import cairo"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=60)
            if probe.returncode == 0:
                return python
    return None


COUNTED_STREAM = re.compile(rb"/Length (\d+)( *)>>stream\n")


def crlf_copy(data):
    """The file with CR LF line ends. A PDF stream read by its /Length (ps2write) keeps
    its meaning only with its count made the new length, into the blanks behind it
    where they make room."""
    out, at = [], 0
    for m in COUNTED_STREAM.finditer(data):
        if m.start() < at:
            continue
        count, blanks = int(m.group(1)), m.group(2)
        body = data[m.end():m.end() + count].replace(b"\n", b"\r\n")
        number = str(len(body)).encode()
        field = number.ljust(len(m.group(1)) + len(blanks))
        out.append(data[at:m.start()].replace(b"\n", b"\r\n"))
        out.append(b"/Length " + field + b">>stream\r\n" + body)
        at = m.end() + count
    out.append(data[at:].replace(b"\n", b"\r\n"))
    return b"".join(out)


def mentions_currentfile(token_lines):
    """True when a token stream names currentfile, so that the program may read data itself."""
    pattern = re.compile(r"^\s*(name |lit /|imm //)currentfile$")
    return any(pattern.match(line) for line in token_lines)
