# Velmora: the two commands of the README, and a few more.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run check check-sanitize check-tsan bench fuzz fuzz-long deb check-package clean \
        web serve-web check-web bench-web

all: build

# The groups of scripts/install-deps each target needs; a target's groups reach its prerequisites.
DEPS = build
run: DEPS = build run
check check-sanitize check-tsan: DEPS = build run check
bench: DEPS = build run bench
fuzz fuzz-long: DEPS = build fuzz
deb check-package: DEPS = build run package

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds, then plays the bundled demo Work.
run: build
	@scripts/run-demo $(BUILD)

# Builds, then runs every test.
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
check-sanitize: deps
	@cmake -S . -B build-asan -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_APP=OFF \
	  -DVELMORA_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# The tests of the threaded parts (extraction thread pool, audio mixer and device pump, decoding
# threads, MIDI synthesis) with ThreadSanitizer, in build-tsan/.
TSAN_TESTS = velmora-test-platform velmora-test-package velmora-test-media
check-tsan: deps
	@cmake -S . -B build-tsan -DVELMORA_TSAN=ON -DVELMORA_BUILD_APP=OFF \
	  -DVELMORA_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -L threaded

# Every libFuzzer target for FUZZ_SECONDS seconds each (clang, in build-fuzz/).
fuzz: deps
	@fuzz/run-fuzz $(FUZZ_SECONDS)

# Every target to FUZZ_RUNS (1,000,000) executions: hours, for a machine left to it.
FUZZ_RUNS ?= 1000000
fuzz-long: deps
	@FUZZ_RUNS=$(FUZZ_RUNS) fuzz/run-fuzz 0

bench: build
	@cmake --build $(BUILD) --target bench

# The Debian package, build/velmora_<version>_amd64.deb, from the build folder's own install.
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD)/velmora_*_amd64.deb

# Builds the package, checks it with lintian, installs it on this machine, uses it, purges it.
check-package: deb
	@packaging/check-package $(BUILD)

# The browser build: the core as WebAssembly and the page, in build-web/site/.
WEB_JOBS ?= 3
web: build
	@web/scripts/build-web $(BUILD) $(WEB_JOBS)

# Serves build-web/site/ on 127.0.0.1 (PORT, default 8080).
PORT ?= 8080
serve-web:
	@node web/tools/serve.mjs build-web/site $(PORT)

# The page in headless Chromium against velmora-tool render of the same frames.
check-web: web
	@web/scripts/check-web $(BUILD)

# Frame time and extraction in headless Chromium against the native build, and the site's size.
bench-web: web
	@web/scripts/bench-web $(BUILD)

clean:
	@rm -rf $(BUILD)
