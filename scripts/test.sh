#!/bin/sh
# Installs what is needed, builds everything and runs the whole test suite:
# unit, GUI (offscreen) and integration tests; the Debian package, built,
# installed, checked and removed again; then the unit, GUI and integration
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# tool's GUI tests included.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

./scripts/build.sh
(cd build && ctest --output-on-failure --timeout 600 -j2)

# The Debian package: built, installed, checked and removed again (as root
# only; scripts/test-package.sh says why it skips otherwise).
./scripts/test-package.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ3_SANITIZE=ON \
    -DKQ3_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$(nproc)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --timeout 600 -j2)

