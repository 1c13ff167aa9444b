#!/usr/bin/env bash
# Makes sure the Debian packages a target needs are installed.
#   tools/deps.sh build|test|bench|fuzz
# As root it installs what is missing with apt-get; otherwise it names the packages and fails.
set -euo pipefail

build_pkgs=(cmake g++ ninja-build make pkg-config libgtest-dev libgmock-dev libcairo2-dev fonts-dejavu-core
            libzip-dev zlib1g-dev)
test_pkgs=(tmux python3 python3-dbfread python3-dbf libdbd-xbase-perl perl poppler-utils unzip)
bench_pkgs=(libbenchmark-dev libsqlite3-dev)
fuzz_pkgs=(clang libclang-rt-14-dev)

wanted=("${build_pkgs[@]}")
for what in "$@"; do
  case "$what" in
    build) ;;
    test) wanted+=("${test_pkgs[@]}") ;;
    bench) wanted+=("${bench_pkgs[@]}") ;;
    fuzz) wanted+=("${fuzz_pkgs[@]}") ;;
    *) echo "deps.sh: unknown target $what" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
