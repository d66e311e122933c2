# The two commands: `make run` starts the program, `make test` runs the whole test suite.
# Both install what is missing (Debian packages, through sudo when not root), configure and build: `make run`,
# `make install` and `make package` what the program needs, `make test` that and what the tests need on top.
# `make build` builds the program and every test whose packages are there; `make check` then runs the quick
# tests (the ctest label quick), which need only the program's packages: the loop while changing a file.

BUILD ?= build
CMAKE_FLAGS ?=
# `make install` puts the program and its desktop files under PREFIX (staged under DESTDIR when given);
# `make package` builds the Debian package $(BUILD)/zenthoral_<version>_<arch>.deb.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run test check bench deps test-deps configure build install package clean

deps:
	./tools/install-deps

test-deps:
	./tools/install-deps --tests

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DZENTHORAL_TESTS=ON -DZENTHORAL_TEST_PACKAGES=AVAILABLE $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

# The program alone: trying it waits for no test to build.
run: configure
	cmake --build $(BUILD) --target zenthoral
	./$(BUILD)/app/zenthoral

check: build
	ctest --test-dir $(BUILD) -L quick --output-on-failure -j $$(nproc)

test: test-deps
	./tools/run-tests

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTHORAL_BENCH=ON -DZENTHORAL_TESTS=OFF
	cmake --build build-bench
	./tools/run-bench build-bench

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf build build-tsan build-asan build-bench
