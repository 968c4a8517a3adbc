#!/usr/bin/env bash
# Builds the Debian package from a copy of the sources, installs it with apt-get, runs the
# installed engine once in an empty folder, runs a simulation through the installed Python
# module, checks the installed desktop entry and the front end's start, and removes the
# package again.
# It installs into the system (as root, or through sudo): the set-up script's test mode
# runs it only in CI (CI=true) or when asked to (DREVIK_PACKAGE_TEST=1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

fail() {
  echo "package test: $*" >&2
  exit 1
}

is_installed() { dpkg-query -W -f='${Status}' drevik 2>/dev/null | grep -q "ok installed"; }
# An installation of the user's own is not ours to replace or remove.
if is_installed; then fail "the package drevik is installed already; remove it first (apt-get remove drevik)"; fi

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    echo "== apt-get remove drevik"
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get remove --purge -y drevik > "$work/remove.log" 2>&1 ||
      { cat "$work/remove.log"; echo "package test: could not remove the package drevik" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Build from a copy, which goes before the installation: the installed engine then cannot
# fall back on a source tree's data files and has to find those of the package.
mkdir "$work/source"
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$work/source" -xf -
generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
echo "== building the package"
if ! { cmake -S "$work/source" -B "$work/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
         -DCMAKE_INSTALL_PREFIX=/usr &&
       cmake --build "$work/build" -j"$(nproc)" &&
       (cd "$work/build" && cpack -G DEB); } > "$work/build.log" 2>&1; then
  cat "$work/build.log"
  fail "building the package failed"
fi
packages=("$work"/build/drevik_*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then fail "cpack made no single drevik_*.deb"; fi
deb=$work/$(basename "${packages[0]}")
mv "${packages[0]}" "$deb"
rm -rf "$work/source" "$work/build"

echo "== dpkg -I $(basename "$deb")"
dpkg -I "$deb"
echo "== dpkg -c $(basename "$deb")"
dpkg -c "$deb" | tee "$work/contents"
for file in bin/Drevik bin/Velmora share/drevik/MUs_202202.data share/drevik/water.dat share/drevik/ICRUSoft.dat share/drevik/mu_en.dat \
            share/applications/velmora.desktop share/icons/hicolor/scalable/apps/velmora.svg \
            share/icons/hicolor/48x48/apps/velmora.png share/icons/hicolor/256x256/apps/velmora.png \
            share/man/man1/Drevik.1.gz share/man/man1/Velmora.1.gz share/locale/en/LC_MESSAGES/drevik.mo; do
  grep -q " \./usr/$file\$" "$work/contents" || fail "the package lacks /usr/$file"
done
grep -q " \./usr/lib/python3/dist-packages/drevik\.cpython-[^ ]*\.so\$" "$work/contents" ||
  fail "the package lacks the Python module in /usr/lib/python3/dist-packages"

echo "== apt-get install ./$(basename "$deb")"
chmod 755 "$work"  # apt reads the package as its own unprivileged user
installed=yes
(cd "$work" && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "./$(basename "$deb")")
is_installed || fail "apt-get did not install the package"

echo "== the installed engine in an empty folder (100 photons/cm2)"
[ "$(command -v Drevik)" = /usr/bin/Drevik ] || fail "Drevik on the PATH is $(command -v Drevik), not /usr/bin/Drevik"
run=$work/run
mkdir "$run"
printf '0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n0000000100.\r\n02\r\n01\r\n01\r\nrun1.csv\r\n' \
  > "$run/B2F.dat"
status=0
(cd "$run" && Drevik < /dev/null) > "$work/engine.log" 2>&1 || status=$?
tail -n 6 "$work/engine.log"
[ "$status" -eq 0 ] || { cat "$work/engine.log"; fail "the engine ended with status $status"; }
[ -f "$run/run1.csv" ] || fail "the engine wrote no run1.csv"
# Ten condition lines, the headings, one row per 0.5 keV bin up to 150 keV.
lines=$(wc -l < "$run/run1.csv")
[ "$lines" -eq 311 ] || fail "run1.csv has $lines lines, expected 311"
ls -l "$run"

echo "== the installed engine's English console (its catalogue from /usr/share/locale)"
(cd "$run" && LC_ALL=C Drevik --language en < /dev/null) > "$work/engine_en.log" 2>&1 ||
  { cat "$work/engine_en.log"; fail "the engine ended with an error under --language en"; }
grep -q "Monte Carlo simulation" "$work/engine_en.log" || { cat "$work/engine_en.log"; fail "the console is not English"; }
echo "English"

echo "== the installed Python module in an empty folder (1000 photons/cm2)"
status=0
(cd "$run" && env -u PYTHONPATH /usr/bin/python3 -c \
  "import drevik; print(drevik.__file__); print(drevik.run(drevik.Conditions(photons_per_cm2=1000)).summary)") \
  > "$work/python.log" 2>&1 || status=$?
cat "$work/python.log"
[ "$status" -eq 0 ] || fail "the Python one-liner ended with status $status"
head -n 1 "$work/python.log" | grep -q "^/usr/lib/python3/dist-packages/drevik\." ||
  fail "python3 imported drevik from elsewhere than /usr/lib/python3/dist-packages"

echo "== desktop-file-validate /usr/share/applications/velmora.desktop"
report=$(desktop-file-validate /usr/share/applications/velmora.desktop 2>&1) || fail "invalid desktop entry: $report"
[ -z "$report" ] || fail "desktop entry: $report"
echo "(no findings)"

echo "== the installed front end starts (offscreen, stopped after 3 s)"
[ "$(command -v Velmora)" = /usr/bin/Velmora ] || fail "Velmora on the PATH is not /usr/bin/Velmora"
status=0
(cd "$run" && QT_QPA_PLATFORM=offscreen timeout 3 Velmora) > "$work/velmora.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/velmora.log"; fail "Velmora ended by itself with status $status"; }
echo "still running after 3 s"

echo "package test: passed"
