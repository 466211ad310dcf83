# Thin wrapper over CMake. `make run` builds and starts the game, `make test` builds and runs
# every test; both install missing Debian packages first (scripts/setup.sh).
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build setup clean format sanitize bench

run: build
	./$(BUILD)/quorvel

test: build
	cd $(BUILD) && LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1600x1200x24" \
		ctest --output-on-failure --timeout 600

build: setup
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi
	cmake --build $(BUILD)

# Speed and memory of the game, as one table (frames at 640 x 640 under Xvfb, llvmpipe on one
# thread, no audio device).
bench: build
	cd $(BUILD) && LP_NUM_THREADS=1 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1600x1200x24" \
		./bench/quorvel_bench

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, all but the
# end-to-end ones: those run ordinary programs (xdotool, ImageMagick, cmake) beside the game,
# which must not inherit the sanitizer runtime.
sanitize: setup
	@if [ ! -f build-sanitize/build.ninja ]; then cmake -S . -B build-sanitize -G Ninja \
		-DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON; fi
	cmake --build build-sanitize
	cd build-sanitize && LP_NUM_THREADS=1 \
		ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure --timeout 600 \
		-E '^(Startup|Install|PlayThrough|GameEnd|OptionsThrough)\.'

setup:
	@bash scripts/setup.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
