#!/usr/bin/env bash
# Installs, non-interactively, every Debian 12 package the build and the tests use.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config git
    clang-14 libclang-rt-14-dev
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev jackd2
    libpugixml-dev libmysofa-dev libmysofa1
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
    fonts-dejavu-core fonts-open-sans xvfb xauth
    libcurl4-gnutls-dev # the update check fetches its feed over HTTPS through libcurl
    qpdf poppler-utils ffmpeg locales
    chromium # test only: opens the HTML report headless
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
if [ ${#missing[@]} -ne 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A French locale (decimal comma) lets the tests show that numbers written to files ignore the process locale.
if ! locale -a 2>/dev/null | grep -qiE '^fr_FR\.utf-?8$'; then
    "${sudo[@]}" localedef -i fr_FR -f UTF-8 fr_FR.UTF-8 ||
        echo "install-deps: could not make the fr_FR.UTF-8 locale; tests that need it are skipped" >&2
fi
