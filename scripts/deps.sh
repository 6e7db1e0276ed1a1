#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window tests need, only those that
# are missing, so a machine that has them all does not pay for an apt-get update.
set -euo pipefail
packages=(cmake g++ make pkg-config libtcod-dev libsdl2-dev libfreetype-dev libx11-dev libxext-dev libgtest-dev libbenchmark-dev
          xvfb xauth xdotool x11-apps x11-utils tesseract-ocr imagemagick fonts-dejavu-core clang libclang-rt-14-dev python3
          dpkg-dev file lintian desktop-file-utils appstream tesseract-ocr-eng xfonts-base clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
