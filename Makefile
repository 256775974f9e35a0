# Norvo's entry points: `make demo` and `make test` do all the set-up.
BUILD   ?= build
ASAN    ?= build-asan
DEMO    ?= build-demo
PREFIX  ?= /usr/local
# Where cupsd runs filters from (norvo-cups goes into its filter/): under
# PREFIX when relative; Debian's cupsd looks in /usr/lib/cups alone.
CUPS_SERVERBIN ?= lib/cups
DEB_OUT ?= build-deb
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
# Looked at when a recipe runs, after install-deps may have brought ninja.
GEN      = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build asan deps build-deps program demo test install uninstall deb-deps deb fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

asan:
	@test -f $(ASAN)/CMakeCache.txt || cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DNORVO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)

# The program alone, in a build directory of its own without the tests:
# a compiler, CMake and ninja are all it needs. (Make expands a recipe
# before its first line runs: the set-up is a target of its own, so that
# GEN sees the ninja it may bring.)
build-deps:
	@scripts/install-deps.sh build

program: build-deps
	@test -f $(DEMO)/CMakeCache.txt || cmake -S . -B $(DEMO) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEMO) --target norvo -j $(JOBS)

demo: program
	@scripts/demo.sh $(DEMO)/engine/norvo

# The sanitizer build runs the unit tests first, then a short fuzzing run
# (repeatable: a fixed seed and number of inputs, so that a finding is found
# again by the next run, never by luck of the moment);
# the full suite runs last so that CTest's summary closes the output.
# scripts/ctest-log.sh keeps CTest's result lines free of their padding.
test: deps build asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  scripts/ctest-log.sh $(ASAN) -L unit --output-on-failure -j $(JOBS)
	FUZZ_SEED=1 FUZZ_RUNS=10000 fuzz/run.sh 120
	scripts/ctest-log.sh $(BUILD) --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS)

bench:
	@scripts/install-deps.sh bench
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DNORVO_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	bench/run.sh build-bench

# The program stripped of its debugging information, its manual page and
# bash completion, and the CUPS filter with its PPD and .convs files, from
# the build without the tests (no test framework needed); CMake lists what
# it put where in install_manifest.txt, which uninstall reads.
install: program
	cmake -S . -B $(DEMO) -DNORVO_CUPS_SERVERBIN="$(CUPS_SERVERBIN)" >/dev/null
	cmake --build $(DEMO) --target norvo-cups -j $(JOBS)
	cmake --install $(DEMO) --prefix "$(PREFIX)" --strip

uninstall:
	@test -f $(DEMO)/install_manifest.txt \
	  || { echo "uninstall: no $(DEMO)/install_manifest.txt: nothing was installed from $(DEMO)" >&2; exit 1; }
	@status=0; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  [ -e "$$file" ] || [ -L "$$file" ] || continue; \
	  if rm -f -- "$$file"; then echo "removed $$file"; else status=1; fi; \
	done < $(DEMO)/install_manifest.txt; \
	[ $$status -eq 0 ] && rm -f $(DEMO)/install_manifest.txt; \
	exit $$status

# The Debian package, built by dpkg-buildpackage from a copy of the sources
# in a scratch directory and linted by lintian, into DEB_OUT.
deb-deps:
	@scripts/install-deps.sh deb

deb: deb-deps
	JOBS=$(JOBS) scripts/make-deb.sh $(DEB_OUT)

clean:
	rm -rf $(BUILD) $(ASAN) $(DEMO) $(DEB_OUT) build-fuzz build-bench
