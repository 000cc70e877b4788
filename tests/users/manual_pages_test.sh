#!/bin/sh
# The manual pages docs/kovarin.1 and docs/tessoma.1: each renders without a
# warning of groff and with man -l, names every option and every file that
# the program's --help names, and carries the version the program answers.
# Exit status 77 (skipped) without groff.
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
command -v groff >/dev/null 2>&1 || { echo "groff is not installed (Debian groff-base): skipped"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-man.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in kovarin tessoma; do
  page=$ORBIT_SOURCE_DIR/docs/$program.1
  [ -f "$page" ] || fail "no manual page $page"

  # Every warning category on: a wrong macro, a bad escape or a break groff
  # cannot make is a fault of the page.
  groff -man -ww -z "$page" 2>"$scratch/warnings.txt" || fail "groff -man on $program.1"
  [ ! -s "$scratch/warnings.txt" ] || { cat "$scratch/warnings.txt" >&2; fail "groff warns on $program.1"; }

  # The text as one line per paragraph (no breaks, so no hyphenation), the
  # overstrikes of bold and underline removed.
  groff -man -Tascii -rLL=4000n -P-cbou "$page" >"$scratch/$program.txt" 2>/dev/null ||
    fail "groff -Tascii on $program.1"

  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" >"$scratch/$program.man" 2>"$scratch/man-errors.txt" ||
      { cat "$scratch/man-errors.txt" >&2; fail "man -l $program.1"; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS'; do
      grep -q "^$section\$" "$scratch/$program.man" || fail "man -l $program.1 shows no section $section"
    done
  else
    echo "man is not installed (Debian man-db): man -l not tried"
  fi

  "$ORBIT_BINARY_DIR/$program" --help >"$scratch/help.txt" || fail "$program --help"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$scratch/help.txt" | sort -u); do
    grep -q -- "$option" "$scratch/$program.txt" || fail "$program.1 does not name the option $option of --help"
  done
  for file in $(grep -o -E '[A-Za-z0-9_]+\.(ini|prt|csv|json|sp3|tmp|lock)' "$scratch/help.txt" | sort -u); do
    grep -q -F -- "$file" "$scratch/$program.txt" || fail "$program.1 does not name the file $file of --help"
  done

  # .TH NAME SECTION DATE "orbitlib VERSION" ...
  version=$("$ORBIT_BINARY_DIR/$program" --version | awk '{ print $2 }')
  sed -n '/^\.TH /p' "$page" | grep -q -F "\"orbitlib $version\"" ||
    fail "$program.1 is not of version $version (the .TH line: $(sed -n '/^\.TH /p' "$page"))"
done
echo "manual pages test passed"
