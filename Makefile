# molven: the two commands of the README, and what they stand on.
#   make demo       builds molven and molven-view alone and runs them on a scratch copy of
#                   examples/board; it needs only the compiler, CMake and what molven links
#   make check      checks the format, builds both binaries and runs the whole test suite: plain
#                   with g++, then on arm64 and s390x (cross-built, in the emulator), then again
#                   built with clang 16, AddressSanitizer and UndefinedBehaviorSanitizer, then a
#                   short fuzz of each fuzz target (its checked-in corpus first); it ends with lint;
#                   before the tests, it compiles the programs for the other architectures
#   make check-arch every other Debian release architecture's whole test suite in the emulator,
#                   and the package cross-built for arm64 and armhf
#   make check-shares  both builds on a board on network file systems served on 127.0.0.1
#   make check-windows the Windows build, cross-built with MinGW-w64 and tested under Wine
#   make package-windows  molven-view's zip and MSI for Windows, the MSI tested under Wine
#   make test-fast  the inner loop: the unit tests, the viewer's tests and the self-contained
#                   molven's end-to-end tests
#   make lint       clang-tidy-16 on the program's sources, with the checks of .clang-tidy
#   make format     clang-format-16 on every tracked C++ file, in the style of .clang-format
#   make format-check  fails, naming each line, where a tracked C++ file is not in that style
#   make docs       renders the failure tables of README.md and docs/molven.1 from the built
#                   molven's --explain (make check fails while they differ)
#   make fuzz-long  fuzzes each target for FUZZ_RUNS inputs in FUZZ_JOBS processes;
#                   `make -j4 fuzz-long FUZZ_JOBS=4` runs the four targets at once
BUILD ?= build
SANITIZED_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# The second compiler: make check builds every target with g++ (BUILD) and again with this one
# (SANITIZED_BUILD), each with warnings as errors; the fuzz targets need it too.
CLANG_CXX ?= clang++-16
FUZZ_RUNS ?= 10000000
FUZZ_TARGETS = fields numeric_value number_text run
JOBS ?= $(shell nproc)

# Any sanitizer report aborts the process: a run then ends with SIGABRT, which no test expects.
# Runs under strace find the sanitized build's own strace first, which turns off only the leak
# check (LeakSanitizer cannot work under ptrace). A report names its source lines through clang's
# symbolizer.
SANITIZER_ENV = \
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
  ASAN_SYMBOLIZER_PATH=$(shell command -v llvm-symbolizer-16) \
  PATH=$(abspath $(SANITIZED_BUILD))/untraced-leaks:$$PATH
# Three kinds of run take from the sanitizer run-time what it needs itself, so they run in the plain
# build only: the sweep that fails every system call in turn also fails the run-time's own (it
# probes memory by writing to a pipe), a run left no free descriptor leaves it none for that
# pipe either, and the sweep that fails each allocation preloads a malloc of its own, which the
# sanitizer's must come before.
SANITIZED_SKIPS = GTEST_FILTER='-CrashSweep.AFailedCall*:*NoFileHandleLeft*:AllocationSweep.*'

.PHONY: all deps-build deps-check deps-bench deps-arch deps-shares deps-windows check-shares build build-programs build-sanitized build-fuzzers \
  check test-fast lint format format-check demo docs fuzz-long clean

all: build

# What each target needs installed, and no more (scripts/install-deps names the packages).
deps-build deps-check deps-bench deps-arch deps-shares deps-windows: deps-%:
	@scripts/install-deps $*

# The build make check tests: the programs and every test.
build: deps-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone, as the install builds them.
build-programs: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target molven molven-view

# The programs and every test again, built by clang and sanitized. A tree configured before with
# another compiler starts afresh: CMake would take the new compiler but drop the options given
# with it.
build-sanitized: deps-check
	@grep -qsx 'CMAKE_CXX_COMPILER:[A-Z]*=$(shell command -v $(CLANG_CXX))' \
	  $(SANITIZED_BUILD)/CMakeCache.txt || rm -rf $(SANITIZED_BUILD)/CMakeCache.txt \
	  $(SANITIZED_BUILD)/CMakeFiles
	cmake -S . -B $(SANITIZED_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DMOLVEN_SANITIZE=ON -DMOLVEN_TESTS=ON
	cmake --build $(SANITIZED_BUILD) -j $(JOBS)

build-fuzzers: deps-check
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(CLANG_CXX) \
	  -DMOLVEN_FUZZ=ON -DMOLVEN_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# The format first: it takes seconds.
check: format-check build build-sanitized build-fuzzers $(CHECK_ARCHS:%=build-arch-%)
	@$(MAKE) --no-print-directory $(COMPILED_ARCHS:%=build-programs-arch-%)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory $(CHECK_ARCHS:%=test-arch-%)
	$(SANITIZER_ENV) $(SANITIZED_SKIPS) ctest --test-dir $(SANITIZED_BUILD) --output-on-failure \
	  -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory lint

# The other Debian release architectures, each cross-built in build-ARCH with Debian's cross
# compiler (cmake/toolchain-ARCH.cmake) and tested in qemu-user-static, its end-to-end runs
# compared with the plain build's molven. make check tests CHECK_ARCHS (the Raspberry Pi's arm64
# and the big-endian s390x) without the crash and allocation sweeps, which try the same failure
# handling on every architecture and take the emulator long, and without the 2 GiB counter file,
# which tells most on the 32-bit architectures; make check-arch tests every one whole and
# cross-builds the package for PACKAGE_ARCHS.
ARCHS = arm64 armhf armel i386 ppc64el s390x mips64el
CHECK_ARCHS ?= arm64 s390x
PACKAGE_ARCHS ?= arm64 armhf
ARCH_SKIPS ?= CrashSweep.*:AllocationSweep.*:SameResultsPast2GiB.*
VERSION = $(shell dpkg-parsechangelog -S Version)
.PHONY: check-arch $(ARCHS:%=build-arch-%) $(ARCHS:%=test-arch-%) $(ARCHS:%=check-arch-%) \
  $(PACKAGE_ARCHS:%=package-arch-%)

$(CHECK_ARCHS:%=build-arch-%): deps-check
$(filter-out $(CHECK_ARCHS:%=build-arch-%),$(ARCHS:%=build-arch-%)): deps-arch
$(ARCHS:%=build-arch-%): build-arch-%: build
	cmake -S . -B $(BUILD)-$* -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$*.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_TESTS=ON \
	  -DMOLVEN_REFERENCE_BINARY=$(abspath $(BUILD))/molven
	cmake --build $(BUILD)-$* -j $(JOBS)

$(ARCHS:%=test-arch-%): test-arch-%: build-arch-%
	GTEST_FILTER=-$(ARCH_SKIPS) ctest --test-dir $(BUILD)-$* --output-on-failure -j $(JOBS)

$(ARCHS:%=check-arch-%): check-arch-%: build-arch-%
	ctest --test-dir $(BUILD)-$* --output-on-failure -j $(JOBS)

# make check compiles the programs for each architecture it does not test, in build-ARCH-programs
# with no test, so that a change that does not build on one (a conversion that narrows on a 32-bit
# one, say) fails at once: it takes the cross compiler alone and about 30 seconds an architecture
# on two cores, where building its tests would take twice as long.
COMPILED_ARCHS = $(filter-out $(CHECK_ARCHS),$(ARCHS))
.PHONY: $(ARCHS:%=build-programs-arch-%)
$(ARCHS:%=build-programs-arch-%): build-programs-arch-%: deps-check
	cmake -S . -B $(BUILD)-$*-programs -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$*.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-$*-programs -j $(JOBS) --target molven molven-shared molven-view

$(PACKAGE_ARCHS:%=package-arch-%): package-arch-%: deps-arch
	tests/package/package_test.sh $(CURDIR) $(VERSION) $*

check-arch: $(ARCHS:%=check-arch-%) $(PACKAGE_ARCHS:%=package-arch-%)

# A board on network file systems that the tests serve and mount themselves, on the loopback
# address only (tests/shares/servers.sh), with each build in turn; both are run whatever the first
# gives.
check-shares: build deps-shares
	@status=0; for binary in molven molven-shared; do \
	  echo "check-shares: $$binary"; \
	  tests/shares/shares_test.sh $(abspath $(BUILD))/$$binary || status=1; \
	done; exit $$status

# The Windows build (cmake/toolchain-mingw64.cmake) in WINDOWS_BUILD, tested under Wine in a
# prefix of its own there, made afresh each time: the unit tests on the fake host, the fields corpus, the viewer's tests,
# and molven-view.exe against the plain build's molven-view. One wineserver is kept running for
# all of them (a Wine process starts in hundredths of a second beside it) and stopped at the end.
WINDOWS_BUILD ?= $(BUILD)-windows
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix WINEDEBUG=-all \
  WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
.PHONY: build-windows check-windows
build-windows: deps-windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_TESTS=ON \
	  -DMOLVEN_REFERENCE_VIEW=$(abspath $(BUILD))/view/molven-view
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

check-windows: build-programs build-windows
	@$(WINE_ENV) /usr/lib/wine/wineserver64 -k 2> /dev/null || true
	rm -rf $(WINDOWS_BUILD)/wine-prefix && mkdir -p $(WINDOWS_BUILD)/wine-prefix
	$(WINE_ENV) /usr/lib/wine/wineserver64 -p
	$(WINE_ENV) /usr/lib/wine/wine64 wineboot --init < /dev/null > /dev/null 2>&1
	@status=0; $(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) || \
	  status=1; $(WINE_ENV) /usr/lib/wine/wineserver64 -k; exit $$status

# The Windows packages of molven-view (windows/package.sh): a zip and an MSI that puts it on the
# PATH, installed, run from the PATH and removed under Wine in a fresh prefix.
.PHONY: package-windows
package-windows: build-windows
	windows/package.sh . $(WINDOWS_BUILD) $(VERSION)
	@$(WINE_ENV) /usr/lib/wine/wineserver64 -k 2> /dev/null || true
	rm -rf $(WINDOWS_BUILD)/wine-prefix && mkdir -p $(WINDOWS_BUILD)/wine-prefix
	$(WINE_ENV) /usr/lib/wine/wineserver64 -p
	@status=0; $(WINE_ENV) tests/package/windows_package_test.sh /usr/lib/wine/wine64 \
	  $(WINDOWS_BUILD)/package/molven-view-$(VERSION)-windows-x86_64.zip \
	  $(WINDOWS_BUILD)/package/molven-view-$(VERSION)-windows-x86_64.msi $(VERSION) || status=1; \
	  $(WINE_ENV) /usr/lib/wine/wineserver64 -k; exit $$status

# The unit tests, the viewer's tests and the self-contained molven's end-to-end tests, these in
# E2E_SHARDS processes, all side by side on the build make check uses; only failures are shown.
# The crash sweeps, the test that waits out a run's ten-second bound, and the allocation sweep (it
# runs the shared-runtime molven under a preloaded malloc that ctest names) are left to make check.
E2E_SHARDS ?= 6
FAST_SKIPS ?= CrashSweep.*:LiveBoard.ASecondRunWaits*:AllocationSweep.*
test-fast: build
	@bash -c 'pids=(); $(BUILD)/tests/unit_tests --gtest_brief=1 & pids+=($$!); \
	  $(BUILD)/view/view_tests --gtest_brief=1 & pids+=($$!); \
	  for ((shard = 0; shard < $(E2E_SHARDS); shard++)); do \
	    GTEST_TOTAL_SHARDS=$(E2E_SHARDS) GTEST_SHARD_INDEX=$$shard GTEST_FILTER=-$(FAST_SKIPS) \
	      MOLVEN_BINARY=$(abspath $(BUILD))/molven $(BUILD)/tests/e2e_tests --gtest_brief=1 & \
	    pids+=($$!); \
	  done; \
	  status=0; for pid in "$${pids[@]}"; do wait $$pid || status=1; done; \
	  ((status == 0)) && echo "test-fast: passed"; exit $$status'

# clang-tidy reads the compile commands of the build tree; the g++ options it does not know are
# passed over.
PRODUCT_FOLDERS = app board bulletins core counters host numbers paths run textfiles view
LINT_SOURCES = $(shell git ls-files $(PRODUCT_FOLDERS:%='%/*.cpp'))
lint: deps-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_TESTS=ON > /dev/null
	@bash -o pipefail -c "printf '%s\n' $(LINT_SOURCES) | \
	  xargs -P $(JOBS) -n 4 clang-tidy-16 -p $(BUILD) --quiet \
	  --extra-arg=-Wno-unknown-warning-option 2>&1 | grep -v '^[0-9]* warnings* generated\.$$'; \
	  [ \$${PIPESTATUS[1]} -eq 0 ]"
	@echo "lint: clean"

# clang-format-16 on every tracked C++ file.
FORMAT_TRACKED = git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-16
format: deps-check
	$(FORMAT_TRACKED) -i

format-check: deps-check
	@$(FORMAT_TRACKED) --dry-run -Werror
	@echo "format-check: clean"

demo: build-programs
	@scripts/demo $(BUILD)

docs: build-programs
	scripts/render-failure-tables $(BUILD)/molven

# A long fuzz runs FUZZ_JOBS processes a target, FUZZ_RUNS inputs in all, each logging to
# $(FUZZ_BUILD)/tests/fuzz/long/<target>/fuzz-<job>.log. What they find goes to
# $(FUZZ_BUILD)/tests/fuzz/corpus/<target>; an input that breaks a property to
# $(FUZZ_BUILD)/tests/fuzz/artifacts/.
FUZZ_JOBS ?= 1
FUZZ_DIR = $(abspath $(FUZZ_BUILD))/tests/fuzz

fuzz-long: $(FUZZ_TARGETS:%=fuzz-long-%)

fuzz-long-%: build-fuzzers
	mkdir -p $(FUZZ_DIR)/long/$*
	cd $(FUZZ_DIR)/long/$* && $(SANITIZER_ENV) $(FUZZ_DIR)/fuzz_$* -jobs=$(FUZZ_JOBS) \
	  -workers=$(FUZZ_JOBS) -runs=$$(( ($(FUZZ_RUNS) + $(FUZZ_JOBS) - 1) / $(FUZZ_JOBS) )) \
	  -timeout=10 -create_missing_dirs=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/ \
	  -print_final_stats=1 $(FUZZ_DIR)/corpus/$* $(CURDIR)/tests/fuzz/corpus/$*
	@grep -h 'stat::number_of_executed_units' $(FUZZ_DIR)/long/$*/fuzz-*.log | \
	  awk '{ runs += $$2 } END { print "$*: " runs " inputs" }'

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD) $(FUZZ_BUILD) $(ARCHS:%=$(BUILD)-%) \
	  $(ARCHS:%=$(BUILD)-%-programs)

# make bench: the microbenchmarks of bench/ (Google Benchmark), then the whole-run comparison of
# bench/run.sh against dd, mawk and bench/baseline.sh, on the static molven of the same build.
BENCH_BUILD ?= $(BUILD)-bench
.PHONY: bench
bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_BENCHMARKS=ON \
	  -DMOLVEN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target molven molven_bench
	$(BENCH_BUILD)/bench/molven_bench
	bench/run.sh $(BENCH_BUILD)/molven
