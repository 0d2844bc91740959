# Shared by the scripts: paths, package installation and the two cross builds.
# Sourced, not run.

# Run as scripts/<name>, or sourced by hand from the top of the tree.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$ROOT/scripts/lib.sh" ] || ROOT=$(pwd)
BUILD=${NORVO_BUILD:-$ROOT/build}
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# fonts-wine and fonts-liberation are only recommended by Wine, and apt here takes no
# recommendations: without them Wine measures text in whatever the machine has. scripts/winebed
# copies Windows 95's fonts out of fonts-wine into every prefix. debootstrap makes the root of
# the 32-bit test bed (scripts/i386bed); mtools and xorriso make and read the disk images
# (scripts/disk-images).
PACKAGES="cmake make g++ g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64
 wine wine64 fonts-wine fonts-liberation xvfb xauth x11-utils imagemagick googletest debootstrap
 mtools xorriso"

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

# Configures (first time, with clang) and builds the libFuzzer targets into $BUILD/fuzz; their
# ctest runs every input of each corpus once, or fuzzes for NORVO_FUZZ_SECONDS when set.
build_fuzz() {
    dir=$BUILD/fuzz
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT/fuzz" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}

# bed_wine STATE PROGRAM ARGS...: runs wine or wineserver for the Wine test bed whose files are
# in STATE (BUILD_DIR/wine): the host's 64-bit Wine; or, where scripts/i386bed has named its
# i386 root in STATE/root, 32-bit Wine inside that root, in the same folder (the build tree has
# the same path there) and with the same environment.
bed_wine() {
    bed_state=$1
    bed_program=$2
    shift 2
    if [ ! -f "$bed_state/root" ]; then
        case $bed_program in
        wine) "$WINE64" "$@" ;;
        wineserver) "$WINESERVER" "$@" ;;
        esac
        return
    fi
    bed_root=$(cat "$bed_state/root")
    bed_dir=$PWD
    [ -d "$bed_root$bed_dir" ] || bed_dir=/
    [ "$bed_program" = wineserver ] && bed_program=wineserver32
    chroot "$bed_root" /usr/bin/env -C "$bed_dir" "/usr/lib/wine/$bed_program" "$@"
}

# The processes of a test bed (BUILD_DIR/wine) that work of its prefix runs in besides the
# program itself: the prefix's wineserver (found by the server folder Wine names after the
# prefix's device and inode) and the display's Xvfb. Their pids, blank-separated, for the
# benchmarks' work clock (bench/wine_clock.h).
bed_process_ids() {
    prefix=$1/prefix
    server=server-$(printf '%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
    pids=""
    for proc in /proc/[0-9]*; do
        case $(readlink "$proc/cwd" 2>/dev/null) in
        */"$server") pids="$pids ${proc#/proc/}" ;;
        esac
    done
    [ -f "$1/xvfb.pid" ] && pids="$pids $(cat "$1/xvfb.pid")"
    echo $pids
}
