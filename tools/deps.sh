#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Sourced by ./run, ./test and ./bench.

DUEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libbullet-dev libglm-dev libstb-dev libfreetype-dev fonts-dejavu-core nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mono-mcs mono-runtime
  xvfb xauth libgl1-mesa-dri
  clang libclang-rt-14-dev clang-format
  python3-matplotlib
)

# Both take a list of packages; without one, the list above.
duel_missing_packages() {
  local wanted=("$@")
  if [ "${#wanted[@]}" -eq 0 ]; then
    wanted=("${DUEL_PACKAGES[@]}")
  fi
  local missing=()
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

duel_install_packages() {
  local missing
  missing=$(duel_missing_packages "$@")
  if [ -z "$missing" ]; then
    return 0
  fi
  echo "Installing Debian packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  $sudo apt-get install -y -q --no-install-recommends $missing
}
