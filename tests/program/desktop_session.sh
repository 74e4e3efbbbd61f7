# Sourced by the tests that drive the real program on a document under Xvfb
# with a window manager. They are called with <program> <document> [folder
# for the screenshots] and set `xvfb_tools` first; a test that lists
# setxkbmap among them types on a US keyboard. A missing document skips the
# test (the shared folder is not there). Leaves `program`, `source` and
# what xvfb_session.sh leaves.
program="$1"
source="$2"
shots="${3:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
case " $xvfb_tools " in *" setxkbmap "*) setxkbmap us ;; esac
start_window_manager
