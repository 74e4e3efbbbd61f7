# The two commands a newcomer needs: `make run` and `make test`.
# Each installs what is missing, configures and builds first.

BUILD_DIR ?= build
CHECK_DIR ?= build-check
WERROR ?= OFF
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# One test more than cores: the window tests spend most of their time
# waiting for the program under Xvfb, which leaves a core idle at -j JOBS.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))

CONFIGURE = cmake -S . -G Ninja -DQUILMERE_WERROR=$(WERROR) $(CMAKE_FLAGS)

# ctest starts the longest tests first when it knows their times; a fresh
# build folder gets the times of tests/test-costs.txt, so the long peer
# comparisons no longer start last and hold up the end of the run.
SEED_TEST_COSTS = mkdir -p $(1)/Testing/Temporary && \
	{ [ -f $(1)/Testing/Temporary/CTestCostData.txt ] || cp tests/test-costs.txt $(1)/Testing/Temporary/CTestCostData.txt; }

# The time of one fuzzing run, shared among all fuzz targets.
FUZZ_SECONDS ?= 300

.PHONY: deps configure configure-check build test test-full run bench check fuzz fuzz-build format clean

deps:
	@scripts/install-deps

configure: deps
	@$(CONFIGURE) -B $(BUILD_DIR) > $(BUILD_DIR).configure.log 2>&1 || (cat $(BUILD_DIR).configure.log; exit 1)
	@ln -sf $(BUILD_DIR)/compile_commands.json compile_commands.json

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@$(call SEED_TEST_COSTS,$(BUILD_DIR))
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS)

# The comparisons with other programs over the whole corpus instead of their
# usual samples: an hour or more.
test-full:
	QUILMERE_FULL_CORPUS=1 $(MAKE) test

run: build
	$(BUILD_DIR)/src/shell/quilmere

bench: build
	$(BUILD_DIR)/bench/quilmere_bench

# A second build, with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# that runs the same tests but the comparisons with other programs over the
# whole corpus (QUILMERE_SANITIZER_RUN), which test agreement, not memory
# safety. Line tables (-g1) are all the sanitizers' reports need, and build
# in about half the time of full debug information. Its warnings are not
# errors: the main build holds the warning line. CHECK_SCOPE=readers builds
# and runs only the tests of the libraries that read outside input (files,
# settings, pictures, dictionaries) and the replays of the fuzz targets' kept
# inputs (CI on a small machine). Its libraries are instrumented for the
# fuzzer too, so the libFuzzer targets link against the same build.
CHECK_SCOPE ?= all
CHECK_BUILD_TARGET = $(if $(filter readers,$(CHECK_SCOPE)),--target reader_tests)
CHECK_LABELS = $(if $(filter readers,$(CHECK_SCOPE)),-L readers)
# A folder configured for another compiler is made anew.
configure-check: deps
	@grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang' $(CHECK_DIR)/CMakeCache.txt || rm -rf $(CHECK_DIR)
	@CC=clang CXX=clang++ $(CONFIGURE) -B $(CHECK_DIR) -DQUILMERE_WERROR=OFF -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQUILMERE_SANITIZE=ON -DQUILMERE_FUZZ=ON -DQUILMERE_BENCH=OFF \
		> $(CHECK_DIR).configure.log 2>&1 || (cat $(CHECK_DIR).configure.log; exit 1)

check: configure-check
	cmake --build $(CHECK_DIR) -j $(JOBS) $(CHECK_BUILD_TARGET)
	@$(call SEED_TEST_COSTS,$(CHECK_DIR))
	QUILMERE_SANITIZER_RUN=1 ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(CHECK_DIR) --output-on-failure -j $(JOBS) -LE peers $(CHECK_LABELS)

# The libFuzzer targets of the sanitizer build, sharing FUZZ_SECONDS among them.
fuzz-build: configure-check
	cmake --build $(CHECK_DIR) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	scripts/run-fuzzers $(CHECK_DIR) $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(CHECK_DIR) build-fuzz *.configure.log
