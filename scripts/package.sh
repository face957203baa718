#!/bin/sh
# Builds the Debian package of the tool, kq3-cli, kq3-set-code, opbox-sim and
# libwegrix into build-pkg/package/ and checks it: the desktop entry, the
# AppStream metainfo and lintian (no errors). Prints the package's path last.
#
# KQ3_DEBIAN_RELEASE (default 1) is the package's Debian revision. Further
# arguments go to cmake.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# Debian's build flags (hardening, optimisation); CMake reads no CPPFLAGS.
eval "$(dpkg-buildflags --export=sh)"
CFLAGS="$CFLAGS $CPPFLAGS"
CXXFLAGS="$CXXFLAGS $CPPFLAGS"
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DKQ3_BUILD_TESTS=OFF -DKQ3_BUILD_BENCHMARKS=OFF \
    -DKQ3_DEBIAN_RELEASE="${KQ3_DEBIAN_RELEASE:-1}" "$@" >/dev/null
cmake --build build-pkg -j"$(nproc)"
rm -rf build-pkg/package
(cd build-pkg && cpack >/dev/null)
deb="$(ls build-pkg/package/kq3_*.deb)"

desktop-file-validate packaging/com.qelvo.kq3.desktop
appstreamcli validate --no-net --pedantic packaging/com.qelvo.kq3.metainfo.xml >&2
status=0
findings="$(lintian --fail-on error --info "$deb" 2>&1)" || status=$?
# Lintian says so when it runs as root; the package is checked all the same.
printf '%s\n' "$findings" | grep -v "running with root privileges" >&2 || true
if [ "$status" -ne 0 ]; then
    echo "package.sh: lintian found errors in $deb" >&2
    exit 1
fi
echo "$deb"
