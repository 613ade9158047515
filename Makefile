# The two set-up commands: `make run` and `make test`. Each installs what is missing, then builds.
# For Windows, `make windows` and `make test-windows` cross-build and test the same sources;
# `make deb` makes the Debian package; `make test-debian DEBIAN=trixie` tests on another release.

BUILD_DIR ?= build
# The time the downloads carry (the Windows .zip's entry, the Debian package's files): the
# caller's, or else the last commit's.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif
BUILD_TYPE ?= RelWithDebInfo

RUN_PACKAGES := cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev \
	fonts-arphic-uming qt6-translations-l10n qt6-wayland
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev xvfb python3 python3-xlib \
	binutils-mingw-w64-x86-64 desktop-file-utils appstream dpkg-dev file lintian man-db
# The fuzzer's compiler and runtime, which only `make test` needs.
FUZZ_PACKAGES := clang libclang-rt-dev
DEB_PACKAGES := $(RUN_PACKAGES) dpkg-dev file
# The desktops `make test-desktops` nests in Xvfb, and what reads their screens and drives them.
DESKTOP_PACKAGES := $(TEST_PACKAGES) sway grim wl-clipboard xwayland xdotool tesseract-ocr \
	tesseract-ocr-chi-sim python3-pil
GNOME_PACKAGES := gnome-shell gnome-settings-daemon dbus-daemon dbus-bin libglib2.0-bin x11-utils \
	xdg-desktop-portal xdg-desktop-portal-gtk
KWIN_PACKAGES := kwin-wayland kwin-style-breeze dbus-daemon dbus-bin libglib2.0-bin imagemagick
X11_WM_PACKAGES := openbox xfwm4 dbus-daemon dbus-bin xclip imagemagick
BENCH_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev xvfb python3 python3-xlib
# Debian's host Qt (its moc, rcc and uic) and apt's source download build the Windows Qt; Qt's
# translations and lconvert make those the program carries.
WINDOWS_PACKAGES := cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev dpkg-dev patch \
	g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3 qt6-translations-l10n qt6-l10n-tools
WINDOWS_TEST_PACKAGES := $(WINDOWS_PACKAGES) googletest wine wine64 xvfb python3 python3-pefile

.PHONY: run test test-build test-desktops test-desktops-debian test-debian bench-debian deb bench build windows test-windows bench-windows \
	windows-release windows-build clean

run:
	@scripts/ensure-packages $(RUN_PACKAGES)
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DBUILD_TESTING=OFF"
	$(BUILD_DIR)/app/quorvane

test:
	@scripts/ensure-packages $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	@$(MAKE) --no-print-directory test-build
	@$(MAKE) --no-print-directory build BUILD_DIR=build-fuzz \
		CMAKE_FLAGS="-DBUILD_TESTING=ON -DQUORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++"
	ctest --test-dir build-fuzz --output-on-failure
	@$(MAKE) --no-print-directory build BUILD_DIR=build-sanitize \
		CMAKE_FLAGS="-DBUILD_TESTING=ON -DQUORVANE_SANITIZE=ON"
	ctest --test-dir build-sanitize --output-on-failure

# The ordinary build and every test in it, without the fuzzer and the sanitizers.
test-build:
	@scripts/ensure-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DBUILD_TESTING=ON"
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# The window on Wayland desktops, natively and through Xwayland, at the scales laptops use, beside
# a bare Qt window: `make test-desktops [DESKTOPS=sway,kwin,gnome,openbox,xfwm4] [PATHS=chosen,...]
# [SCALES=1,...]`. openbox and xfwm4 are X11 window managers, tried as the program chooses.
# Screenshots of every run go to SHOTS, if given.
DESKTOPS ?= sway
PATHS ?= chosen,chosen-alone,wayland,xcb
SCALES ?= 1,1.25,1.5,1.75
test-desktops:
	@scripts/ensure-packages $(sort $(DESKTOP_PACKAGES) \
		$(if $(findstring gnome,$(DESKTOPS)),$(GNOME_PACKAGES)) \
		$(if $(findstring kwin,$(DESKTOPS)),$(KWIN_PACKAGES)) \
		$(if $(findstring openbox,$(DESKTOPS))$(findstring xfwm4,$(DESKTOPS)),$(X11_WM_PACKAGES)))
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DBUILD_TESTING=ON"
	/usr/bin/python3 tests/desktops/desktops_test.py $(BUILD_DIR)/app/quorvane \
		$(BUILD_DIR)/tests/desktops/bare_desktop_window --desktops $(DESKTOPS) --paths $(PATHS) \
		--scales $(SCALES) $(if $(SHOTS),--shots $(SHOTS))

# test-desktops inside a minimal system of another Debian release, with its desktops and its Qt:
# `make test-desktops-debian DEBIAN=trixie [DESKTOPS=...] [PATHS=...] [SCALES=...] [SHOTS=...]`.
# The screenshots are taken inside that system and copied out to SHOTS.
test-desktops-debian:
	@scripts/ensure-packages mmdebstrap
	scripts/in-debian $(DEBIAN) make test-desktops DESKTOPS=$(DESKTOPS) PATHS=$(PATHS) \
		SCALES=$(SCALES) $(if $(SHOTS),SHOTS=/tmp/desktop-shots); status=$$?; \
	$(if $(SHOTS),mkdir -p "$(SHOTS)" && cp -r \
		"$${XDG_CACHE_HOME:-$$HOME/.cache}/quorvane/debian-$(DEBIAN)/tmp/desktop-shots/." "$(SHOTS)";) \
	exit $$status

# test-build on this tree inside a minimal system of another Debian release, as a new user of it
# would run it: `make test-debian DEBIAN=trixie` (or testing, or any release's name).
DEBIAN ?= testing
test-debian:
	@scripts/ensure-packages mmdebstrap
	scripts/in-debian $(DEBIAN) make test-build

# The benchmarks on this tree inside a minimal system of another Debian release, with its own Qt:
# `make bench-debian DEBIAN=trixie`.
bench-debian:
	@scripts/ensure-packages mmdebstrap
	scripts/in-debian $(DEBIAN) make bench

deb:
	@scripts/ensure-packages $(DEB_PACKAGES)
	@$(MAKE) --no-print-directory build BUILD_DIR=build-deb BUILD_TYPE=Release \
		CMAKE_FLAGS="-DBUILD_TESTING=OFF"
	cd build-deb && cpack
	@sha256sum build-deb/quorvane_*.deb

bench:
	@scripts/ensure-packages $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory build BUILD_DIR=build-bench BUILD_TYPE=Release \
		CMAKE_FLAGS="-DQUORVANE_BENCHMARKS=ON -DBUILD_TESTING=OFF"
	build-bench/bench/substitution/substitution_bench
	build-bench/bench/ui/ui_bench
	build-bench/bench/ui/ui_memory_bench
	/usr/bin/python3 bench/app/startup_bench.py build-bench/app/quorvane \
		build-bench/bench/app/bare_window build-bench/bench/app/text_window

build:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)

# The Windows download is built with Debian 12's Qt and MinGW-w64, whose bytes it reproduces;
# elsewhere the Windows targets stop before they install or build anything.
windows-release:
	@. /etc/os-release && [ "$${VERSION_CODENAME-}" = bookworm ] || \
		{ echo "The Windows download is built on Debian 12 (bookworm), not on $$PRETTY_NAME" >&2; \
		exit 1; }

windows: windows-release
	@scripts/ensure-packages $(WINDOWS_PACKAGES)
	@$(MAKE) --no-print-directory windows-build CMAKE_FLAGS="-DBUILD_TESTING=OFF"
	cmake --build build-windows --target download
	@ls -l build-windows/quorvane.exe build-windows/quorvane-*-windows-*.zip
	@cat build-windows/SHA256SUMS

test-windows: windows-release
	@scripts/ensure-packages $(WINDOWS_TEST_PACKAGES)
	@$(MAKE) --no-print-directory windows-build CMAKE_FLAGS="-DBUILD_TESTING=ON"
	scripts/wine-session build-windows/wine ctest --test-dir build-windows --output-on-failure

# Start-up of quorvane.exe under Wine next to a bare Win32 window and an empty window of the same
# static Qt.
bench-windows: windows-release
	@scripts/ensure-packages $(WINDOWS_TEST_PACKAGES)
	@$(MAKE) --no-print-directory windows-build CMAKE_FLAGS="-DBUILD_TESTING=OFF -DQUORVANE_BENCHMARKS=ON"
	scripts/wine-session build-windows/wine wine build-windows/windows_startup_bench.exe \
		build-windows/quorvane.exe build-windows/win32_window.exe build-windows/bare_window.exe

# Builds Qt for Windows the first time (about 40 minutes on two cores), then the program with it.
windows-build:
	qt=$$(scripts/windows-qt) && cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$$qt/lib/cmake/Qt6/qt.toolchain.cmake \
		-DCMAKE_CROSSCOMPILING_EMULATOR=wine $(CMAKE_FLAGS)
	cmake --build build-windows

clean:
	rm -rf build build-*
