#!/usr/bin/env bash
# The Debian package: built by scripts/make-deb.sh (linted where lintian is
# installed), unpacked into a scratch directory with dpkg-deb, and its
# contents run there: norvo and norvo-cups convert groff's output as the
# built norvo does, the manual page reads, the PPD file passes cupstestppd
# where that is installed, and the bash completion passes its test.
#   tests/deb/deb_test.sh NORVO SOURCE_DIR
# Exit 77 (skipped, said loudly) where the Debian build tools are missing.
set -u
export LC_ALL=C
norvo=$1
src=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
LINT=auto JOBS=${JOBS:-4} "$src/scripts/make-deb.sh" "$scratch/out"
built=$?
if [ $built -eq 77 ]; then
  echo "deb: SKIPPED: the Debian build tools are missing (scripts/install-deps.sh installs dpkg-dev and debhelper as root)"
  exit 77
fi
[ $built -eq 0 ] || { echo "deb: FAIL: the package was not built"; exit 1; }

failures=0
fail() {
  echo "deb: FAIL: $*"
  failures=$((failures + 1))
}

deb=$(ls "$scratch"/out/norvo_*.deb | grep -v dbgsym | head -n 1)
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "deb: FAIL: dpkg-deb -x $deb"; exit 1; }
for path in usr/bin/norvo usr/share/man/man1/norvo.1.gz usr/lib/cups/filter/norvo-cups \
  usr/share/ppd/norvo/norvo.ppd usr/share/norvo/norvo.convs \
  usr/share/bash-completion/completions/norvo usr/share/doc/norvo/copyright; do
  [ -e "$root/$path" ] || fail "the package has no /$path"
done
for program in usr/bin/norvo usr/lib/cups/filter/norvo-cups; do
  [ -x "$root/$program" ] || fail "/$program is not executable"
done

groff -Tps -man "$src/norvo.1" >"$scratch/doc.ps" 2>/dev/null </dev/null
[ -s "$scratch/doc.ps" ] || { echo "deb: FAIL: groff made no PostScript"; exit 1; }
"$norvo" -72 - - <"$scratch/doc.ps" >"$scratch/expected" || fail "the built norvo failed"
"$root/usr/bin/norvo" -72 - - <"$scratch/doc.ps" >"$scratch/from-deb" ||
  fail "the package's norvo failed"
cmp -s "$scratch/expected" "$scratch/from-deb" || fail "the package's norvo converts otherwise"
"$root/usr/lib/cups/filter/norvo-cups" 1 user title 1 norvo-line-length=72 "$scratch/doc.ps" \
  >"$scratch/from-filter" 2>"$scratch/filter.err" </dev/null || fail "the package's norvo-cups failed: $(cat "$scratch/filter.err")"
cmp -s "$scratch/expected" "$scratch/from-filter" || fail "the package's norvo-cups converts otherwise"
version=$("$root/usr/bin/norvo" --version </dev/null)
[[ $version == "Norvo "* ]] || fail "norvo --version says '$version'"

zcat "$root/usr/share/man/man1/norvo.1.gz" | groff -man -Tutf8 -ww -z 2>"$scratch/man.err" </dev/null
[ -s "$scratch/man.err" ] && fail "the manual page: $(head -n 3 "$scratch/man.err")"

if command -v cupstestppd >/dev/null 2>&1; then
  # Its filter is not where cupsd would run it from: only that is left out.
  cupstestppd -q -I filters "$root/usr/share/ppd/norvo/norvo.ppd" </dev/null ||
    fail "cupstestppd: $(cupstestppd -I filters "$root/usr/share/ppd/norvo/norvo.ppd" 2>&1 | head -n 5)"
else
  echo "deb: SKIPPED cupstestppd: it is not installed (cups-client)"
fi

bash "$src/tests/completion/completion_test.sh" "$root/usr/share/bash-completion/completions/norvo" ||
  fail "the package's bash completion"

[ "$failures" -eq 0 ] || exit 1
echo "deb: $(basename "$deb") built, unpacked and run"
