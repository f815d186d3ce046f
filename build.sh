#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build with sanitizers, run every test
#   ./build.sh core   build the core and the command-line tool without Qt at all
#   ./build.sh package  build a release and the Debian package tomewick_<version>_amd64.deb
#   ./build.sh fuzz              build the fuzz targets with clang (build-fuzz)
#   ./build.sh fuzz-run SECONDS  build them and run each SECONDS long (fuzz/run.sh, README "Fuzzing")
#   ./build.sh tidy [FILES]  clang-tidy (.clang-tidy) on every C++ source file, or on FILES
#   ./build.sh tidy-changed [BASE]  clang-tidy on the C++ sources changed since BASE (default HEAD~1)
#   ./build.sh tsan         the capture runner's tests under ThreadSanitizer (build-tsan, core only)
#   ./build.sh layers       fail when a lower layer includes a window header (tools/checks/layers.sh)
#   ./build.sh check-packages  fail when a package named here is not a real, installed package
#   ./build.sh format       format every C++ file with clang-format
#   ./build.sh format-check fail when a C++ file is not formatted
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake ninja-build g++ pkg-config git
  libcurl4-openssl-dev zlib1g-dev libgumbo-dev libpcre2-dev libuchardet-dev libicu-dev libsqlite3-dev
  libzip-dev libxlsxwriter-dev nlohmann-json3-dev libgtest-dev libcpp-httplib-dev libopencc-dev)
gui_packages=(qt6-base-dev qt6-svg-dev qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk)
test_packages=(xvfb xauth unzip epubcheck desktop-file-utils appstream python3-openpyxl dpkg-dev file lintian man-db
               chromium-headless-shell calibre)
fuzz_packages=(clang-14 libclang-rt-14-dev)
tidy_packages=(clang-tidy)
format_packages=(clang-format git)
package_packages=(dpkg-dev file lintian)

# Real package names only: a virtual one (libqt6svg6-dev) never shows as installed, so every run would
# call apt again. A machine with everything installed builds without apt or sudo.
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages and no sudo: as root, run" >&2
            echo "    apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "$mode" in
run)
    install_missing "${packages[@]}" "${gui_packages[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEWICK_TESTS=OFF
    cmake --build build -j "$jobs"
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: starting under a virtual X server (xvfb-run)."
        install_missing xvfb xauth
        if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
            XDG_RUNTIME_DIR=$(mktemp -d)
            export XDG_RUNTIME_DIR
        fi
        exec xvfb-run -a build/bin/tomewick
    fi
    exec build/bin/tomewick
    ;;
test)
    install_missing "${packages[@]}" "${gui_packages[@]}" "${test_packages[@]}"
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEWICK_SANITIZE=ON -DTOMEWICK_WERROR=ON -DTOMEWICK_SHARED_LIBS=ON
    cmake --build build-test -j "$jobs"
    ctest --test-dir build-test --output-on-failure --no-tests=error -j "$jobs"
    ;;
core)
    install_missing "${packages[@]}"
    cmake -S . -B build-core -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEWICK_WITH_GUI=OFF -DTOMEWICK_TESTS=OFF
    cmake --build build-core -j "$jobs"
    ;;
package)
    install_missing "${packages[@]}" "${gui_packages[@]}" "${package_packages[@]}"
    # Debian's hardening flags, all of them, as a Debian package build would give them.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOMEWICK_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    cmake --build build-package -j "$jobs"
    rm -f build-package/tomewick_*.deb
    (cd build-package && cpack -G DEB)
    deb=$(basename build-package/tomewick_*.deb)
    cp "build-package/$deb" .
    echo "$deb"
    # No error and no warning; the info tags are shown too.
    lintian --fail-on error,warning --display-info "$deb"
    ;;
fuzz | fuzz-run)
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
        -DTOMEWICK_FUZZ=ON -DTOMEWICK_WITH_GUI=OFF -DTOMEWICK_TESTS=OFF
    cmake --build build-fuzz -j "$jobs"
    if [ "$mode" = fuzz-run ]; then
        exec fuzz/run.sh "${2:-60}" "${@:3}"
    fi
    ;;
tidy)
    install_missing "${packages[@]}" "${gui_packages[@]}" "${tidy_packages[@]}"
    # The compile commands of the test build: every library, window and test with its real flags.
    if [ ! -f build-test/compile_commands.json ]; then
        cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEWICK_SANITIZE=ON -DTOMEWICK_WERROR=ON -DTOMEWICK_SHARED_LIBS=ON
    fi
    # Qt's generated sources must exist before their users can be read.
    cmake --build build-test -j "$jobs" --target tomewick_windows_autogen tomewick_gui_test_support_autogen
    if [ $# -gt 1 ]; then
        files=("${@:2}")
    else
        mapfile -t files < <(git ls-files '*.cpp' | grep -v '^fuzz/')
    fi
    # Only files the test build compiles have real flags (benchmarks are built only on request).
    mapfile -t files < <(python3 - build-test/compile_commands.json "${files[@]}" <<'PY'
import json, os, sys
built = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for f in sys.argv[2:]:
    if os.path.realpath(f) in built:
        print(f)
    else:
        print("tidy: skipped (not in the test build): " + f, file=sys.stderr)
PY
)
    [ ${#files[@]} -eq 0 ] && exit 0
    # The compile commands are GCC's: clang does not know some of its warning options.
    printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p build-test --quiet \
        --extra-arg=-Wno-unknown-warning-option
    ;;
tsan)
    install_missing "${packages[@]}"
    # Only what the runner's tests need: the core, the demo site and tests/tasks, without Qt. Tests with
    # the demo site in the process (PoliteDemo) stay out: the system's httplib is not instrumented.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEWICK_WITH_GUI=OFF \
        -DTOMEWICK_TSAN=ON -DTOMEWICK_WERROR=ON
    cmake --build build-tsan -j "$jobs" --target test_tasks
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" -R '^(CaptureRunner|PoliteCapture)\.'
    ;;
tidy-changed)
    base=${2:-HEAD~1}
    mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' 2>/dev/null | grep -v '^fuzz/' || true)
    if [ ${#changed[@]} -eq 0 ]; then
        echo "tidy: no C++ source changed since $base"
        exit 0
    fi
    exec "$0" tidy "${changed[@]}"
    ;;
layers)
    tools/checks/layers.sh src
    ;;
check-packages)
    # Every name above is a real package and installed (CI, after every other step has installed its own).
    missing=()
    for p in "${packages[@]}" "${gui_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}" \
        "${tidy_packages[@]}" "${format_packages[@]}" "${package_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "not an installed package (virtual, misspelt or not installed): ${missing[*]}" >&2
        exit 1
    fi
    echo "every listed package is installed"
    ;;
format | format-check)
    install_missing "${format_packages[@]}"
    mapfile -t sources < <(git ls-files '*.cpp' '*.h')
    if [ "$mode" = format ]; then
        clang-format -i "${sources[@]}"
    else
        clang-format --dry-run --Werror "${sources[@]}"
    fi
    ;;
*)
    echo "usage: $0 run|test|core|package|fuzz|fuzz-run SECONDS|tidy [FILES]|tidy-changed [BASE]|tsan|layers|check-packages|format|format-check" >&2
    exit 2
    ;;
esac
