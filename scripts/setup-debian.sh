#!/usr/bin/env bash
# Installs what building, running and testing the tool need on Debian 12 (run as root).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libqt6serialport6-dev
    # The trend window's plot.
    libqcustomplot-dev
    # lrelease builds the English catalogue; lupdate keeps it in step with the sources.
    qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
    libgtest-dev libgmock-dev
    socat mbpoll libmodbus-dev
    # pymodbus, an independent Modbus RTU server for the peer tests.
    python3-pymodbus python3-serial-asyncio
    # A real serial device server for the network ports' tests (raw and RFC 2217).
    ser2net
    fonts-wqy-microhei
    clang-format clang-tidy
    # A German locale, so that the number parser is shown not to follow the locale.
    locales
)

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"

if ! locale -a | grep -qi '^de_DE\.utf-\?8$'; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    locale-gen
fi
