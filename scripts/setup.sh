#!/usr/bin/env bash
# Installs every dependency from Debian's packages, builds the Release
# plug-in with its tests and benchmarks (build/), builds the plug-in as it
# ships, without the tests' VST3 hosting (build-plugin/), and installs that
# Brivane.vst3 in ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libfftw3-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxcomposite-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig1-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
    xvfb xauth
    clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"

cmake -S . -B build-plugin -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVANE_TESTS=OFF -DBRIVANE_BENCH=OFF
cmake --build build-plugin --parallel "$(nproc)" --target Brivane_VST3

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Brivane.vst3"
cp -R build-plugin/Brivane_artefacts/Release/VST3/Brivane.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Brivane.vst3"
