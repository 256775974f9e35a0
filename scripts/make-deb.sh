#!/usr/bin/env bash
# Builds Norvo's Debian package with dpkg-buildpackage from a copy of the
# sources in a scratch directory (it writes its results beside the source
# tree, and its build beside the sources, neither of which may land in the
# clone), lints it with lintian, and puts the package into OUT.
#   scripts/make-deb.sh [OUT]        (default build-deb)
# LINT=auto lints only where lintian is installed, and says so where it is
# not; by default a missing lintian is a failure. JOBS: the build's
# parallel jobs. Exit 77 when the Debian build tools are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-deb}
lint=${LINT:-require}
jobs=${JOBS:-$(nproc)}

for cmd in dpkg-buildpackage dpkg-parsechangelog dh; do
  command -v "$cmd" >/dev/null 2>&1 || {
    echo "make-deb: $cmd missing (scripts/install-deps.sh deb installs it)" >&2
    exit 77
  }
done

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
src=$scratch/norvo-$version
mkdir "$src"

# The sources as the clone holds them, changes not yet committed included;
# no build directory, nothing that git ignores.
copy_sources() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
      while IFS= read -r -d '' file; do
        [ -e "$root/$file" ] && printf '%s\0' "$file"
      done | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$src"
  else
    (cd "$root" && tar --exclude='./build*' --exclude=./demo-out -cf - .) | tar -xf - -C "$src"
  fi
}
copy_sources

echo "make-deb: building norvo $version in $scratch"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc \
        >"$scratch/build.log" 2>&1); then
  tail -n 40 "$scratch/build.log" >&2
  echo "make-deb: dpkg-buildpackage failed" >&2
  exit 1
fi
changes=$(ls "$scratch"/norvo_"$version"_*.changes)

if command -v lintian >/dev/null 2>&1; then
  echo "make-deb: lintian"
  lintian --fail-on error,warning --display-level '>=warning' "$changes"
elif [ "$lint" = auto ]; then
  echo "make-deb: SKIPPED lintian: it is not installed (make deb installs and runs it)"
else
  echo "make-deb: lintian missing (scripts/install-deps.sh deb installs it)" >&2
  exit 1
fi

mkdir -p "$out"
cp "$scratch"/norvo_"$version"_*.deb "$out"/
echo "make-deb: $(cd "$out" && ls norvo_"$version"_*.deb) in $out"
