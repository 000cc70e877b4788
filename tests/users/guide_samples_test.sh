#!/bin/sh
# Every sample of the bundled example's output that the user's guide shows
# is what the programs write now.  The guide marks each sample with a line
#   <!-- sample: PROGRAM FILE -->
# (PROGRAM kovarin or tessoma, FILE a file the run writes or "stdout" for
# its console) before an indented block (four spaces more than the mark) or
# a fenced one.  The test runs the example in a scratch copy of examples/
# and requires every line of each block, but the blank ones and "...", to
# be a whole line of that output (trailing blanks aside).
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
guide=$ORBIT_SOURCE_DIR/docs/user-guide.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-guide.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The marks the guide holds today: a mark lost in an edit fails the test.
least_marks=10

# The samples as records PROGRAM <tab> FILE <tab> LINE, one per line of a
# block; a mark without a block, or of another form, is an error record.
awk '
  function flush() {
    if (program != "" && lines == 0) { print "ERROR\tline " mark_line ": the mark is followed by no sample"; }
    program = ""
  }
  function leading(s) { match(s, /^ */); return RLENGTH }
  /^ *<!-- *sample:.*--> *$/ {
    flush()
    marks++
    mark_line = NR
    text = $0
    sub(/^ *<!-- *sample: */, "", text)
    sub(/ *--> *$/, "", text)
    n = split(text, word, / +/)
    if (n != 2) { print "ERROR\tline " NR ": a mark names a program and a file: " $0; next }
    program = word[1]; file = word[2]
    indent = leading($0) + 4
    state = "before"; lines = 0; fenced = 0
    next
  }
  program != "" {
    if (state == "before") {
      if ($0 ~ /^[ \t]*$/) next
      if ($0 ~ /^ *```/) { fenced = 1; state = "in"; indent = leading($0); next }
      state = "in"
    }
    if (fenced) {
      if ($0 ~ /^ *```/) { flush(); next }
    } else if ($0 !~ /^[ \t]*$/ && leading($0) < indent) {
      flush(); next
    }
    line = substr($0, indent + 1)
    sub(/[ \t\r]+$/, "", line)
    if (line == "" || line ~ /^ *\.\.\.$/) next
    print program "\t" file "\t" line
    lines++
  }
  END { flush(); print "MARKS\t" marks + 0 }
' "$guide" >"$scratch/samples.tsv"

if grep -q '^ERROR' "$scratch/samples.tsv"; then
  grep '^ERROR' "$scratch/samples.tsv" | cut -f2- >&2
  fail "marks of $guide that give no sample"
fi
marks=$(awk -F '\t' '$1 == "MARKS" { print $2 }' "$scratch/samples.tsv")
[ "$marks" -ge "$least_marks" ] || fail "$marks sample marks in $guide, fewer than the $least_marks it holds"

# The bundled example, as scripts/example.sh runs it: both programs in one
# scratch copy of examples/, their consoles kept apart.
work=$scratch/example
mkdir "$work"
cp -R "$ORBIT_SOURCE_DIR/examples/." "$work/"
for program in kovarin tessoma; do
  status=0
  (cd "$work" && "$ORBIT_BINARY_DIR/$program" >"$scratch/$program.stdout" 2>"$scratch/$program.stderr") || status=$?
  [ "$status" -eq 0 ] || { cat "$scratch/$program.stderr" >&2; fail "$program on the bundled example: exit status $status"; }
done

checked=0
bad=0
tab=$(printf '\t')
while IFS="$tab" read -r program file line; do
  [ "$program" = MARKS ] && continue
  case $program in
    kovarin | tessoma) ;;
    *) fail "a sample of an unknown program '$program'" ;;
  esac
  if [ "$file" = stdout ]; then
    source=$scratch/$program.stdout
  else
    case $file in
      */* | .*) fail "a sample of '$file', which is no file of the run" ;;
    esac
    source=$work/$file
  fi
  [ -f "$source" ] || fail "a sample of $program's '$file', which the run does not write"
  trimmed=$source.trimmed
  [ -f "$trimmed" ] || sed 's/[[:space:]]*$//' "$source" >"$trimmed"
  if ! grep -Fxq -- "$line" "$trimmed"; then
    echo "not in $program's $file: '$line'" >&2
    bad=$((bad + 1))
  fi
  checked=$((checked + 1))
done <"$scratch/samples.tsv"

[ "$bad" -eq 0 ] || fail "$bad of the $checked sample lines of $guide are not what the bundled example writes"
echo "guide samples test passed: $checked lines of $marks samples"
