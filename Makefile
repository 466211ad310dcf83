# Thin wrapper over CMake's presets (CMakePresets.json holds the build types and flags).
# `make run` builds and starts the game, `make test` builds and runs every test; both
# install missing Debian packages first (scripts/setup.sh).
# A private X display; -noreset keeps it from resetting whenever its last client leaves, which
# refuses a game that connects at that moment.
# The default preset's build folder.
BUILD = build
XVFB = xvfb-run -a -s "-screen 0 1600x1200x24 -noreset"

# Each preset's build folder, and `$(call configure,<preset>)`: configures that preset the
# first time only (afterwards ninja reruns CMake itself when a CMakeLists.txt changes).
default_dir = $(BUILD)
sanitize_dir = build-sanitize
fuzz_dir = build-fuzz
windows_dir = $(WINDOWS_BUILD)/game
web_dir = $(WEB_BUILD)/game
configure = @if [ ! -f $($(1)_dir)/build.ninja ]; then cmake --preset $(1); fi

.PHONY: run test build setup clean format sanitize soak fuzz bench windows web web-site bench-web serve-web

run: build
	./build/quorvel

test: build
	$(XVFB) ctest --preset default

build: setup
	$(call configure,default)
	cmake --build --preset default

# Speed and memory of the game, as one table (frames at 640 x 640 under Xvfb, llvmpipe on one
# thread, no audio device). The benchmarks belong to the default build, so they measure the
# game as it is built for players; the bench preset builds them and the programs they start.
bench: setup
	$(call configure,default)
	cmake --build --preset bench
	cd $(BUILD) && LP_NUM_THREADS=1 ALSOFT_DRIVERS=null $(XVFB) ./bench/quorvel_bench

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, all but the
# end-to-end ones (label e2e): those run ordinary programs (xdotool, ImageMagick, cmake)
# beside the game, which must not inherit the sanitizer runtime.
sanitize: setup
	$(call configure,sanitize)
	cmake --build --preset sanitize
	$(XVFB) ctest --preset sanitize

# The long scripted game (after `make test` and `make sanitize`, which build it): 20,000 frames
# in the sanitizer build, and a leak guard on what the game holds at checkpoints in the normal
# build (live blocks and bytes of operator new, GL textures, audio buffers). The seed
# is printed; SOAK_SEED=<seed> plays the same game again. The normal build also draws the
# exactness table's 400 scenes from a random first seed, printed;
# QUORVEL_EXACTNESS_SEED=<seed> draws them again. The soak presets carry the settings.
soak:
	$(XVFB) ctest --preset soak-sanitize
	$(XVFB) ctest --preset soak

# The readers under libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer), each for
# FUZZ_SECONDS from the checked-in corpora; see scripts/fuzz.sh.
FUZZ_SECONDS ?= 50
fuzz: setup
	$(call configure,fuzz)
	cmake --build --preset fuzz
	bash scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

setup:
	@bash scripts/setup.sh

# The Windows game, cross-built with MinGW-w64: its libraries (built once into
# build-windows/deps), the game and its test programs, the zip and the NSIS installer, then
# every Windows test under Wine. The media come from the Linux build's generator. The
# windows preset names these folders and the toolchain.
WINDOWS_BUILD = build-windows
windows: setup
	@bash scripts/setup.sh scripts/apt-packages-windows.txt
	$(call configure,default)
	cmake --build --preset default --target resources
	bash scripts/windows-deps.sh $(WINDOWS_BUILD)/deps
	$(call configure,windows)
	cmake --build --preset windows
	cd $(WINDOWS_BUILD)/game && cpack
	bash scripts/windows-test.sh $(WINDOWS_BUILD)/game

# The browser game, built with emscripten: its sound libraries (built once into
# build-web/deps), the site in build-web/site (our page, the game's script, WebAssembly and
# data, the icon) and Quorvel-1.0.0-web.zip of it, then the browser tests: the logic tests
# under node and the page in headless Chromium (puppeteer-core, pinned by
# tests/web/package-lock.json). The media come from the Linux build's generator, and the
# desktop game gives the first frame the page is compared with, and the seeded desktop game
# a late game's.
WEB_BUILD = build-web
web: web-site
	cd $(WEB_BUILD)/game && ctest --output-on-failure --timeout 600

web-site: setup
	@bash scripts/setup.sh scripts/apt-packages-web.txt
	@command -v npm >/dev/null 2>&1 || bash scripts/setup.sh scripts/apt-packages-npm.txt
	$(call configure,default)
	cmake --build --preset default --target resources quorvel quorvel_seeded
	bash scripts/web-deps.sh $(WEB_BUILD)/deps
	@if [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then \
		npm ci --prefix tests/web --no-audit --no-fund; fi
	$(call configure,web)
	cmake --build --preset web

# The page's cost per frame in headless Chromium (bench/web/bench.mjs): main-thread CPU,
# draws and WebGL calls for the main menu, a fresh and a late Complex game on the seeded page.
bench-web: web-site
	node bench/web/bench.mjs $(WEB_BUILD)/game/test-site

# Plays the site built by `make web` at http://127.0.0.1:8000/ (any static server will do).
serve-web:
	python3 -m http.server 8000 --bind 127.0.0.1 --directory $(WEB_BUILD)/site

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize build-fuzz $(WINDOWS_BUILD) $(WEB_BUILD)
