#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it from scratch and then
#   run:  runs a default simulation in a fresh working folder, or
#   test: runs every test, then again in a clang build with AddressSanitizer and
#         UndefinedBehaviorSanitizer (build-asan/), whose fuzz targets then run 10 s each.
set -euo pipefail

mode=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# x11-utils also brings luit, which xterm -lc uses under a Shift-JIS locale. clang and its
# runtime libraries build the fuzz targets. The Qt tools (Linguist's lupdate and lrelease) and
# gettext build and check the English translations of the windows and of the engine's console.
# pybind11 and python3-dev build the Python module; numpy and pandas, pytest, nbconvert with a
# kernel and matplotlib test it and run its notebook. HDF5 holds the response libraries (h5py reads
# them in the tests), nettle computes the SHA-256 of the data files they were made from.
packages=(build-essential cmake pkg-config libgtest-dev libcli11-dev librandom123-dev libopenmpi-dev openmpi-bin
          qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools gettext
          libgl-dev poppler-utils librsvg2-bin
          python3-xraylib xterm xvfb xauth xdotool x11-utils imagemagick
          fonts-ipafont-gothic fonts-liberation fonts-dejavu-core locales
          dpkg-dev file desktop-file-utils groff-base clang libclang-rt-14-dev libomp-14-dev
          libhdf5-dev nettle-dev python3-h5py
          pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest
          jupyter-nbconvert python3-nbformat python3-ipykernel python3-matplotlib)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A Shift-JIS locale, so that the tests can check the engine's console in that character set.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.sjis$'; then
  if [ "$(id -u)" -eq 0 ]; then
    localedef -f SHIFT_JIS -i ja_JP ja_JP.SJIS 2>/dev/null || true
  else
    sudo localedef -f SHIFT_JIS -i ja_JP ja_JP.SJIS 2>/dev/null || true
  fi
fi

rm -rf "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  test)
    cd "$build"
    ctest --output-on-failure -j"$(nproc)"
    # The same tests with every sanitizer finding fatal, in one build that also holds the
    # fuzz targets; then each fuzz target for 10 s. The end-to-end run is left out there: its
    # 7.85 million histories and its time limits are made for the normal build.
    sanitized=${SANITIZE_BUILD_DIR:-$root/build-asan}
    rm -rf "$sanitized"
    cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DDREVIK_FUZZ=ON -DDREVIK_MPI=OFF
    cmake --build "$sanitized" -j"$(nproc)"
    cd "$sanitized"
    ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      ctest --output-on-failure -j"$(nproc)" -E '^e2e_run$'
    FUZZ_BUILD_DIR=$sanitized bash "$root/tools/fuzz.sh" 10
    # The Debian package test installs into the system: only in CI or when asked to.
    if [ "${CI:-}" = true ] || [ "${DREVIK_PACKAGE_TEST:-}" = 1 ]; then
      bash "$root/tools/package_test.sh"
    fi
    ;;
  run)
    work=$(mktemp -d)
    printf '0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n0001000000.\r\n02\r\n01\r\n01\r\nrun1.csv\r\n' \
      > "$work/B2F.dat"
    cd "$work"
    # End of input answers both Enter prompts.
    "$build/bin/Drevik" < /dev/null
    echo "Results: $work/run1.csv"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
