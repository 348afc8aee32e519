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
