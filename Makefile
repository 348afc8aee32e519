# molven: the two commands of the README, and what they stand on.
#   make demo   builds molven and runs it on a scratch copy of examples/board
#   make check  builds both binaries and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build check demo clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)

# make bench: the microbenchmarks of bench/ (Google Benchmark), then the whole-run comparison of
# bench/run.sh against dd, mawk and bench/baseline.sh, on the static molven of the same build.
BENCH_BUILD ?= $(BUILD)-bench
.PHONY: bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_BENCHMARKS=ON \
	  -DMOLVEN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target molven molven_bench
	$(BENCH_BUILD)/bench/molven_bench
	bench/run.sh $(BENCH_BUILD)/molven
