#!/usr/bin/env bash
# Installs the Debian packages that building and testing HYDROSTRAT need,
# when any is missing: the compiler and build tools, GoogleTest, Google
# Benchmark, cairo and zlib (the graph images) with pkg-config and a font, and
# python3 (the example cases' scripts).  Does nothing when all are there.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config googletest libgtest-dev libbenchmark-dev
          libcairo2-dev zlib1g-dev fonts-dejavu-core python3)

need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install_dependencies.sh: missing packages: ${need[*]} (run as root to install them)" >&2
  exit 1
fi
echo "install_dependencies.sh: installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
