# The two commands: `make run` starts the program, `make test` runs the whole test suite.
# Both install what is missing (Debian packages, through sudo when not root), configure and build.

BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: run test bench deps build clean

deps:
	./tools/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	./$(BUILD)/app/zenthoral

test: deps
	./tools/run-tests

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTHORAL_BENCH=ON
	cmake --build build-bench
	./tools/run-bench build-bench

clean:
	rm -rf build build-tsan build-asan build-bench
