# Front door: `make` builds build/quilpen, `make run` starts it, `make test`
# runs every test. CMake does the real work in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all run test unit e2e deps configure install clean asan bench fuzz

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh tools/deps.sh

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

run: all
	./$(BUILD)/quilpen

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

unit: all
	cd $(BUILD) && ctest --output-on-failure -L unit -j $(JOBS)

e2e: all
	cd $(BUILD) && ctest --output-on-failure -L e2e

# The unit tests again under AddressSanitizer and UBSan.
asan: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan -DQUILPEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS) --target unit_tests
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ./tests/unit_tests

bench: all
	sh bench/run.sh

# The libFuzzer targets (clang) in build-fuzz, each run FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz:
	sh tests/fuzz/run.sh $(FUZZ_SECONDS)

install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
