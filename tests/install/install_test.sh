#!/bin/sh
# Installs the already-built tree into a scratch prefix, then configures,
# builds and runs a small project outside the tree that finds the package
# with find_package(orbitlib) and links orbitlib::orbitlib.
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$ORBIT_BINARY_DIR" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log"; fail "cmake --install"; }

# What a user gets: the programs, one archive per subsystem with sources,
# the headers in their directory layout, and the package files.
for f in bin/kovarin bin/tessoma bin/orbit_products bin/plot_report.sh bin/many_objects.sh bin/slurm_days.sh; do
  [ -x "$prefix/$f" ] || fail "$f not installed"
done
sh "$prefix/bin/slurm_days.sh" --help | grep -q -- '--resubmit-failed' || fail "installed slurm_days.sh --help"

# The manual pages and the guides as in the sources (the guides under docs/
# beside the README, so that its links hold).
for pair in docs/kovarin.1:share/man/man1/kovarin.1 docs/tessoma.1:share/man/man1/tessoma.1 \
    README.md:share/doc/orbitlib/README.md docs/user-guide.md:share/doc/orbitlib/docs/user-guide.md \
    docs/developer-guide.md:share/doc/orbitlib/docs/developer-guide.md; do
  cmp -s "$ORBIT_SOURCE_DIR/${pair%%:*}" "$prefix/${pair#*:}" || fail "${pair#*:} is not ${pair%%:*} of the sources"
done

# The installed example is whole: a copy of it runs with the installed
# programs (every file its settings name is there) and gives the reports of
# the bundled example in the sources.
cp -R "$prefix/share/orbitlib/examples" "$scratch/installed-example"
cp -R "$ORBIT_SOURCE_DIR/examples" "$scratch/source-example"
for program in kovarin tessoma; do
  for dir in installed-example source-example; do
    (cd "$scratch/$dir" && "$prefix/bin/$program" >"$scratch/$dir-$program.log" 2>&1) ||
      { tail -n 5 "$scratch/$dir-$program.log"; fail "$program on a copy of the $dir"; }
  done
  cmp -s "$scratch/installed-example/$program.prt" "$scratch/source-example/$program.prt" ||
    fail "$program.prt of the installed example differs from that of examples/"
done

# The installed many_objects.sh finds tessoma beside itself when it is not
# on the PATH.
sed -e '3s/E31/@OBJECT@/' -e '4s/PE31/@SP3ID@/' "$ORBIT_SOURCE_DIR/examples/tessoma.ini" >"$scratch/template.ini"
echo E31 >"$scratch/objects.txt"
PATH=/usr/bin:/bin sh "$prefix/bin/many_objects.sh" -j 1 -o "$scratch/runs" -p tessoma "$scratch/template.ini" \
  "$scratch/objects.txt" "$ORBIT_SOURCE_DIR/examples" >"$scratch/many.log" 2>&1 ||
  { cat "$scratch/many.log"; fail "installed many_objects.sh -p tessoma"; }
[ -s "$scratch/runs/E31/tessoma.prt" ] && [ -s "$scratch/runs/E31/tessoma.sp3" ] ||
  fail "many_objects.sh -p tessoma: no report or SP3 file"
libdir=$(cd "$prefix" && ls -d lib*/cmake/orbitlib | head -n 1)
[ -n "$libdir" ] || fail "no lib*/cmake/orbitlib in the prefix"
libdir=${libdir%/cmake/orbitlib}
for name in core frames ephemerides forces elements twoline speed io fit; do
  [ -f "$prefix/$libdir/liborbitlib_$name.a" ] || fail "liborbitlib_$name.a not installed"
done
for h in core/vectors.h core/constants.h frames/time_scales.h forces/gravity_field.h io/text_file.h fit/improve.h; do
  [ -f "$ORBIT_SOURCE_DIR/orbitlib/$h" ] || continue
  [ -f "$prefix/include/orbitlib/$h" ] || fail "include/orbitlib/$h not installed"
done
headers_src=$(cd "$ORBIT_SOURCE_DIR" && find orbitlib -name '*.h' | wc -l)
headers_dst=$(cd "$prefix/include" && find orbitlib -name '*.h' | wc -l)
[ "$headers_src" -eq "$headers_dst" ] || fail "$headers_dst of $headers_src headers installed"
for f in orbitlibConfig.cmake orbitlibConfigVersion.cmake orbitlibTargets.cmake; do
  [ -f "$prefix/$libdir/cmake/orbitlib/$f" ] || fail "$f not installed"
done


# Every installed header compiles on its own with the prefix alone (none
# includes a file that is not installed).
cxx=${CXX:-c++}
(cd "$prefix/include" && find orbitlib -name '*.h') |
  xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} sh -c \
    'printf "#include \"%s\"\n" "$1" | "$0" -std=c++20 -fsyntax-only -I"$2" -x c++ - 2>&1 || echo "NOT SELF-CONTAINED: $1"' \
    "$cxx" {} "$prefix/include" >"$scratch/headers.log"
if grep -q 'NOT SELF-CONTAINED' "$scratch/headers.log"; then
  cat "$scratch/headers.log"
  fail "installed headers that do not compile on their own"
fi

# The installed programs answer with the version of the package.
version=$(sed -n 's/.*PACKAGE_VERSION "\([^"]*\)".*/\1/p' "$prefix/$libdir/cmake/orbitlib/orbitlibConfigVersion.cmake" | head -n 1)
for program in kovarin tessoma; do
  [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version is not '$program $version'"
done

# A consumer built against the prefix only: copy it out of the tree so that
# nothing can be found relative to the sources.
cp -R "$ORBIT_SOURCE_DIR/tests/install/consumer" "$scratch/consumer"
cmake -S "$scratch/consumer" -B "$scratch/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "configure of the consumer"; }
cmake --build "$scratch/consumer-build" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "build of the consumer"; }
output=$("$scratch/consumer-build/consumer") || fail "consumer run"
echo "$output"
# TT - UTC from 2017 is 37 leap seconds + 32.184 s; C20 of the 12 x 12 field.
echo "$output" | grep -qx 'TT-UTC 69.184 s' || fail "unexpected TT-UTC line"
echo "$output" | grep -qx 'C20 -1.082636023e-03' || fail "unexpected C20 line"
echo "install test passed"
