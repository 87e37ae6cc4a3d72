# The two commands of the README: `make run` and `make test`. Both install what is missing:
# `make run` only what the program's build needs, the others everything the tests need too.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CAPTURE_DIR ?= $(BUILD)/capture

.PHONY: all deps deps-run build build-tests run test test-unit test-asan bench fuzz package \
	screenshot tables clean

all: build

deps-run:
	@scripts/install-deps run

deps:
	@scripts/install-deps test

$(BUILD)/Makefile: CMakeLists.txt | deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps-run $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# The same build directory with the tests and benchmarks turned on.
build-tests: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/morrowfen; \
	else \
		echo "no display: rendering the proof frames instead"; \
		$(BUILD)/morrowfen --capture $(CAPTURE_DIR) && \
		echo "proof frames written to $(CAPTURE_DIR)/"; \
	fi

test-unit: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORROWFEN_SANITIZE=ON \
		-DBUILD_TESTING=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a few seconds of each fuzz target.
test: test-unit test-asan
	$(MAKE) fuzz FUZZ_SECONDS=5

# The command-line reader and the number grammar under libFuzzer, FUZZ_SECONDS each.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for t in command_line numbers; do mkdir -p $(FUZZ_BUILD)/corpus/$$t; done
	$(FUZZ_BUILD)/command_line_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
		$(FUZZ_BUILD)/corpus/command_line tests/fuzz/seeds/command_line
	$(FUZZ_BUILD)/number_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
		$(FUZZ_BUILD)/corpus/numbers tests/fuzz/seeds/numbers

bench: build-tests
	$(BUILD)/frame_bench

# The unit tests' golden tables, remade from the code's present values: review `git diff tests/`.
tables: build-tests
	scripts/regen-tables $(BUILD)

# A Debian package from the same install rules.
package: build
	@scripts/install-deps package
	cd $(BUILD) && cpack -G DEB

# The README's picture: the capture mode's frame at 8 s, 1280 x 720, as a JPEG small enough
# for a repository page. Remake it whenever the painting changes.
SCREENSHOT ?= docs/screenshot.jpg
screenshot: build
	@scripts/install-deps docs
	rm -rf $(BUILD)/screenshot
	$(BUILD)/morrowfen --capture $(BUILD)/screenshot 1280x720 8.04
	convert $(BUILD)/screenshot/frame_8s.png -strip -sampling-factor 4:2:0 -quality 86 \
		$(SCREENSHOT)
	@ls -l $(SCREENSHOT)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
