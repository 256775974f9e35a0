#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing Norvo
# need and that this machine lacks. Without root or apt-get it only says
# what is missing; the tests that need a missing tool then say they skip.
#   scripts/install-deps.sh build    only what building the program needs
#   scripts/install-deps.sh          build and test tools
#   scripts/install-deps.sh bench    also what the benchmark compares against
#   scripts/install-deps.sh deb      what building and linting the Debian package needs
# With "build" it fails when the compiler or CMake cannot be had.
set -u
mode=${1:-test}
case $mode in build | test | bench | deb) ;; *) echo "usage: scripts/install-deps.sh [build|bench|deb]" >&2; exit 2 ;; esac

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
want_cmd() { have_cmd "$1" || need+=("$2"); }
want_file() { [ -e "$1" ] || need+=("$2"); }

want_cmd cmake cmake
want_cmd g++ g++
want_cmd ninja ninja-build
# The package's build (dpkg-buildpackage, debhelper), which a test makes
# too; lintian, which only make deb runs.
if [ "$mode" = test ] || [ "$mode" = bench ] || [ "$mode" = deb ]; then
  want_cmd dpkg-buildpackage dpkg-dev
  want_cmd dh debhelper
fi
[ "$mode" = deb ] && want_cmd lintian lintian
if [ "$mode" = test ] || [ "$mode" = bench ]; then
  want_file /usr/include/gtest/gtest.h libgtest-dev
  want_cmd gs ghostscript
  want_cmd groff groff
  # groff-base alone may lack the PostScript device and lacks the ms macros.
  [ -e /usr/share/groff/current/font/devps/DESC ] || need+=(groff)
  [ -e /usr/share/groff/current/tmac/s.tmac ] || need+=(groff)
  want_cmd enscript enscript
  # The interpreter test's other generators: PDF back to PostScript, cairo's
  # PostScript surface (driven from Debian's own Python), plain TeX and dvips
  # with the Type 1 Computer Modern fonts, and a TrueType font for cairo.
  want_cmd pdftops poppler-utils
  want_cmd pdftocairo poppler-utils
  /usr/bin/python3 -c 'import cairo' >/dev/null 2>&1 || need+=(python3-cairo)
  want_cmd tex texlive-binaries
  want_cmd dvips texlive-binaries
  want_file /usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb texlive-base
  want_file /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf fonts-dejavu-core
  # ImageMagick's PostScript writers (a stand-in convert on PATH is no ImageMagick).
  want_file /usr/bin/convert-im6.q16 imagemagick
  # EPS from a plot (gnuplot, matplotlib), and psselect for the pages that
  # a converted file's DSC comments must still find.
  want_cmd gnuplot gnuplot-nox
  /usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1 || need+=(python3-matplotlib)
  want_cmd psselect psutils
  want_cmd clang++ clang
  # The README's recipe that spreads a spool over several jobs.
  want_cmd parallel parallel
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null \
    || need+=(libclang-rt-14-dev)
  # The CUPS filter's test against a private cupsd: the scheduler, the
  # clients (lp, lpadmin, lpstat), ipptool to wait for a job's state.
  want_cmd /usr/sbin/cupsd cups-daemon
  want_cmd lp cups-client
  want_cmd lpadmin cups-client
  want_cmd ipptool cups-ipp-utils
  # A second pass of that test as an ordinary user.
  want_cmd setpriv util-linux
fi
if [ "$mode" = bench ]; then
  want_cmd unix2dos dos2unix
  # The generator table's generators beyond the tests' (bench/make_docs.sh).
  want_cmd a2ps a2ps
  want_file /usr/bin/time time
  want_cmd hyperfine hyperfine
fi

# What "build" cannot do without: its failure ends the caller.
build_tools_present() {
  have_cmd cmake && have_cmd g++ && return 0
  echo "install-deps: cmake and g++ are needed to build norvo; as root, run: apt-get install cmake g++" >&2
  return 1
}

[ ${#need[@]} -eq 0 ] && exit 0
without=": tests that need them will skip"
[ "$mode" = build ] && without=""
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
if [ "$(id -u)" -ne 0 ] || ! have_cmd apt-get; then
  echo "install-deps: missing ${need[*]} (not root or no apt-get)$without" >&2
  [ "$mode" = build ] && { build_tools_present || exit 1; }
  exit 0
fi
echo "install-deps: installing ${need[*]} (apt-get)"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null 2>&1 || true
apt_install() { apt-get install -y -qq --no-install-recommends "$@" </dev/null >/dev/null 2>&1; }
# One package that the archive lacks makes apt-get install none: then each
# is tried alone, and those that still fail are named.
if ! apt_install "${need[@]}"; then
  for package in "${need[@]}"; do
    apt_install "$package" \
      || echo "install-deps: apt-get could not install $package$without" >&2
  done
fi
[ "$mode" = build ] && { build_tools_present || exit 1; }
exit 0
