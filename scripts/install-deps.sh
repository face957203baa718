#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Idempotent: apt-get skips what is already installed.
set -eu
# libqt6opengl6-dev: the CMake package of Qt 6 Charts needs that of Qt 6 OpenGL,
# which qt6-charts-dev does not pull in.
# dpkg-dev (dpkg-shlibdeps), file, help2man, lintian, appstream and
# desktop-file-utils make and check the Debian package (scripts/package.sh).
# poppler-utils (pdftotext, pdfinfo) reads the verification report back in its tests.
PACKAGES="build-essential cmake ninja-build pkg-config clang clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-charts-dev libqt6charts6
  libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libsodium-dev fonts-wqy-microhei poppler-utils
  dpkg-dev file help2man lintian appstream desktop-file-utils man-db"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
