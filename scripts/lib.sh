# Shared by the scripts: paths, package installation and the two cross builds.
# Sourced, not run.

# Run as scripts/<name>, or sourced by hand from the top of the tree.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$ROOT/scripts/lib.sh" ] || ROOT=$(pwd)
BUILD=${NORVO_BUILD:-$ROOT/build}
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

PACKAGES="cmake make g++ g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64
 wine wine64 xvfb xauth x11-utils imagemagick googletest"

say() { printf '%s\n' "== $*"; }

# Installs what is missing, once; a machine that has everything is left alone.
ensure_packages() {
    missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    say "installing:$missing"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# Configures (first time) and builds one architecture into $BUILD/<arch>.
build_arch() {
    arch=$1
    dir=$BUILD/$arch
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}

# Configures (first time) and builds the native sanitizer build of the platform-neutral code
# and its tests into $BUILD/native; its tests are under tests/native there.
build_native() {
    dir=$BUILD/native
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" -DNORVO_NATIVE_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}
