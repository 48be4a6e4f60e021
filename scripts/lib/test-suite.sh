# shellcheck shell=bash
# Shell functions of the scripts that build and run the whole suite (scripts/test, scripts/test-repeat). Source it
# with top set to the repository; it defines:
#   suite_prepare             installs the packages that are missing (as root; otherwise it names them and fails)
#   suite_build DIR [ARGS]    configures DIR as CI builds it (warnings are errors when CI is set; further cmake
#                             arguments after DIR) and builds it on every core
#   suite_ctest DIR [ARGS]    runs CTest in DIR on every core, offscreen, through scripts/with-test-services, with
#                             the output of each failed test; further CTest arguments after DIR

: "${top:?set top to the repository before sourcing this}"

suite_prepare() {
    if [ "$(id -u)" -eq 0 ]; then
        "$top/scripts/install-deps"
    else
        "$top/scripts/install-deps" || { echo "scripts/$(basename "$0"): install the packages above first"; return 1; }
    fi
}

suite_build() {
    local build=$1 werror=OFF
    shift
    [ -n "${CI:-}" ] && werror=ON
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELA_WERROR="$werror" "$@" >/dev/null &&
        cmake --build "$build" -j "$(nproc)"
}

# The tests that need a session bus, a secret store, an X server or a print queue start them themselves through
# scripts/with-test-services; everything else runs as it is. nproc counts the cores this process may run on, so
# that a run held to some cores (taskset) runs as many tests at once as it has cores.
suite_ctest() {
    (cd "$1" && shift && QT_QPA_PLATFORM=offscreen "$top/scripts/with-test-services" \
        ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
}
