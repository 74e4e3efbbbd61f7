#!/bin/sh
# xqvconv tells its refusals apart by exit code and names the cause on its
# last line: inputs made here, one a row each, and the damaged containers of
# the reliability cases when the shared folder has them.
# usage: exit_codes_test.sh XQVCONV SCRATCH [SHARED]
xqvconv=$1 scratch=$2 shared=$3
mkdir -p "$scratch" || exit 1
failed=0

# expect CODE CAUSE INPUT: the exit code and a piece of the last line.
expect() {
  "$xqvconv" "$3" "$scratch/out.txt" 2>"$scratch/err.txt"
  code=$?
  last=$(tail -n 1 "$scratch/err.txt")
  if [ "$code" -ne "$1" ] || ! printf '%s' "$last" | grep -qF "$2"; then
    echo "FAIL $3: exit $code, \"$last\" (expected $1, \"$2\")"
    failed=1
  else
    echo "ok   $3: exit $code, $2"
  fi
}

printf '\211PNG\r\n\032\n\0\0\0\rIHDR' >"$scratch/picture.doc"
expect 7 "a PNG picture" "$scratch/picture.doc"
# A Write header in a file that is no whole number of pages.
{ printf '1\276\0\0\0\253'; head -c 94 /dev/zero; } >"$scratch/cut.wri"
expect 6 "the file is damaged: the Write file is cut short" "$scratch/cut.wri"
# A pasted page gets no message box: the cause stands on the last line.
python3 -c "import sys; sys.stdout.write('<table>' + '<tr><td>x</td></tr>' * 250001 + '</table>')" \
  >"$scratch/rows.html" && expect 8 "too many table rows" "$scratch/rows.html"
expect 2 "cannot be opened or read" "$scratch/no-such-file.rtf"

cases=$shared/reliability-cases
if [ -d "$cases" ]; then
  expect 6 "the central directory of the ZIP archive" "$cases/docx_cd_truncated.docx"
  expect 6 "the Word stream is cut short" "$cases/doc_ole_free_in_chain.doc"
  expect 6 "the directory of the compound file" "$cases/doc_ole_truncated.doc"
fi
"$xqvconv" 2>&1 | grep -q "9 INPUT is encrypted" || { echo "FAIL the usage lists no exit codes"; failed=1; }
[ $failed -eq 0 ] && echo "exit codes: all as expected"
exit $failed
