#!/usr/bin/env bash
# Installs the Debian packages of the named groups that this machine lacks: install_packages.sh build test
set -euo pipefail

build=(
    g++ cmake ninja-build ccache mold python3
    libsqlite3-dev zlib1g-dev libminizip-dev libxxhash-dev libdivide-dev
    libpng-dev libjpeg-dev libgif-dev
    libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
)
# Outside programs that the tests talk to or compare with.
test=(
    curl
    libcrypt-dev
    libxml2-utils
    lighttpd
    sqlite3
    gzip
    jq
    libmariadb3
    mariadb-client-core
    mariadb-server-core
    telnet
    pngcheck
    python3-pil
    sqlite3
    unzip
    xvfb
    libxtst6
    xdotool
    zip
)
play=(telnet)
bench=(lua5.4 luajit iproute2)
format=(clang-format)
# The fuzz targets: the default clang is too old for this tree's C++20.
fuzz=(clang-19 libclang-rt-19-dev)

missing=()
for group in "$@"; do
    declare -n packages=$group
    for package in "${packages[@]}"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
as_root=()
((EUID == 0)) || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
