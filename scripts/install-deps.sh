#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev
  libssl-dev libcurl4-openssl-dev libzip-dev libqrencode-dev zlib1g-dev
  nlohmann-json3-dev libfmt-dev libboost-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  postgresql-15 libpq-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n xvfb xauth python3
  python3-jwt
  liblua5.4-dev
  libxml2-utils libxml2-dev
  libxlsxwriter-dev libfreexl-dev
  poppler-utils zbar-tools fonts-dejavu-core
  clang libclang-rt-14-dev clang-format-14
  lld
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
