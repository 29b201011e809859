# Front door: `make` builds everything in build/, `make run` builds and starts
# only the program, `make test` builds and runs every test. CMake does the real
# work in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all program run test unit e2e deps configure install uninstall deb clean asan bench fuzz tidy format check-format layers

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh tools/deps.sh

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

# The editor and the PDF renderer it runs for print jobs; no tests, no
# benchmarks (make test builds those).
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target quilpen

run: program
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

# Stripped binaries and the man page. CMake lists what it put where in
# $(BUILD)/install_manifest.txt (without DESTDIR, which is kept beside it);
# uninstall removes exactly those files.
install: program
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip
	@printf '%s\n' "$(DESTDIR)" > $(BUILD)/install_destdir

uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || { echo "$(BUILD)/install_manifest.txt: nothing was installed from this build" >&2; exit 1; }
	@d=$$(cat $(BUILD)/install_destdir 2>/dev/null); \
	while IFS= read -r f || [ -n "$$f" ]; do \
	  [ -n "$$f" ] || continue; \
	  f="$$d$$f"; if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	done < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt $(BUILD)/install_destdir

# The Debian package, built from a copy of the tree in a folder of its own
# and checked by lintian: build-deb/quilpen_VERSION_ARCH.deb. Installs
# debhelper and lintian when missing (as root). DEB_BUILD_OPTIONS=nocheck
# skips the unit tests the package build runs.
deb:
	JOBS=$(JOBS) sh tools/deb.sh build-deb

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-deb

# The checks of .clang-tidy over the program's own sources, and the layout
# of .clang-format over every source (the tree is kept formatted by it).
# TIDY_FLAGS=--warnings-as-errors='*' makes any finding fail (CI).
PROGRAM_SOURCES = $(shell git ls-files '*.cpp' | grep -v -e '^tests/' -e '^bench/')
TIDY_FLAGS ?=
tidy: all
	printf '%s\n' $(PROGRAM_SOURCES) | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet $(TIDY_FLAGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails when a source is not laid out as .clang-format says.
check-format:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Fails when a folder includes one that stands above it (HACKING.md's order).
layers:
	sh tools/layers.sh
