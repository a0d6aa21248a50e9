#!/usr/bin/env bash
# Installs what building, running and testing the tool need on Debian 12 (run as root).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libqt6serialport6-dev
    libgtest-dev libgmock-dev
    socat mbpoll libmodbus-dev
    fonts-wqy-microhei
)

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
