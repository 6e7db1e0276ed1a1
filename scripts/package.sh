#!/usr/bin/env bash
# Builds the Debian package korbalund_<version>_<arch>.deb into the folder named by the first
# argument (default "build-deb"): a release build with Debian's hardening flags, installed in
# the games layout (/usr/games, /usr/share/games/korbalund), stripped, its dependencies found
# by dpkg-shlibdeps.  Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKORBALUND_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DKORBALUND_INSTALL_BINDIR=games \
    -DKORBALUND_INSTALL_DATADIR=share/games/korbalund -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fno-ident" \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fno-ident" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" > /dev/null
# Only the game is packaged, so only the game and its compressed pages are built.
cmake --build "$dir" -j "${KORBALUND_JOBS:-$(nproc)}" --target korbalund korbalund_packaging
rm -f "$dir"/korbalund_*.deb
(cd "$dir" && cpack -G DEB > cpack.log) || { cat "$dir/cpack.log"; exit 1; }
ls "$PWD/$dir"/korbalund_*.deb
