# Thin wrapper over CMake's presets (CMakePresets.json holds the build types and flags).
# `make run` builds and starts the game, `make test` builds and runs every test; both
# install missing Debian packages first (scripts/setup.sh).
# A private X display; -noreset keeps it from resetting whenever its last client leaves, which
# refuses a game that connects at that moment.
XVFB = xvfb-run -a -s "-screen 0 1600x1200x24 -noreset"

.PHONY: run test build setup clean format sanitize

run: build
	./build/quorvel

test: build
	$(XVFB) ctest --preset default

build: setup
	@if [ ! -f build/build.ninja ]; then cmake --preset default; fi
	cmake --build --preset default

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, all but the
# end-to-end ones (label e2e): those run ordinary programs (xdotool, ImageMagick, cmake)
# beside the game, which must not inherit the sanitizer runtime.
sanitize: setup
	@if [ ! -f build-sanitize/build.ninja ]; then cmake --preset sanitize; fi
	cmake --build --preset sanitize
	$(XVFB) ctest --preset sanitize

setup:
	@bash scripts/setup.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
