# The two commands: `make run` starts the program, `make test` runs the whole test suite.
# Both install what is missing (Debian packages, through sudo when not root), configure and build.

BUILD ?= build
CMAKE_FLAGS ?=
# `make install` puts the program and its desktop files under PREFIX (staged under DESTDIR when given);
# `make package` builds the Debian package $(BUILD)/zenthoral_<version>_<arch>.deb.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run test bench deps build install package clean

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

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf build build-tsan build-asan build-bench
