#!/bin/bash
# The system printers' test against a PDF queue of a CUPS scheduler of our
# own, where it must run, not skip.
# Usage: system_printers_queue_test.sh <dialogs test program>
set -u
. "$(dirname "$0")/private_cups.sh"
start_private_cups
started=$?
[ "$started" = 0 ] || { [ "$started" = 77 ] && echo "skipped: no private CUPS scheduler"; exit "$started"; }
trap stop_private_cups EXIT
output="$(QT_QPA_PLATFORM=offscreen "$1" --gtest_filter='SystemPrintersTest.*' 2>&1)"
status=$?
echo "$output"
[ "$status" = 0 ] || exit 1
if grep -q '\[  SKIPPED \]' <<<"$output"; then
  echo "FAILED: the test skipped with a queue set up"
  exit 1
fi
echo "the system printers' test ran on $QM_CUPS_QUEUE"
