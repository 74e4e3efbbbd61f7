# A CUPS scheduler of the test's own, with one PDF queue (cups-pdf), so that
# printing is checked against a real spooler without touching the system's
# queues. Sourced; start_private_cups sets:
#   CUPS_SERVER            where the clients (Qt, lp, lpstat) reach it
#   QM_CUPS_QUEUE          the queue's name
#   QM_CUPS_OUT            the folder where the queue writes its PDFs
#   QM_CUPS_LOG            the scheduler's error log
#   QUILMERE_CUPS_PPD_DIR  the folder of the queue's PPD
# It returns 77 (with the reason on stderr) where it cannot run: cups-pdf's
# backend runs only as root, and reads its per-queue settings from
# /etc/cups, where this writes one file and removes it again.
# stop_private_cups removes the queue's settings and ends the scheduler.

qm_cups_pid=""
qm_cups_settings=""
qm_cups_root=""

qm_cups_missing() {
  local tool
  [ "$(id -u)" = 0 ] || { echo "the PDF queue's backend runs only as root"; return 0; }
  for tool in cupsd lpadmin lpstat lpoptions gs python3; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "$tool is not installed"; return 0; }
  done
  [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "cups-pdf is not installed"; return 0; }
  [ -d /etc/cups ] || { echo "/etc/cups is missing"; return 0; }
  return 1
}

qm_cups_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_private_cups() {
  local root why port ppd
  if why="$(qm_cups_missing)"; then
    echo "no private CUPS scheduler: $why" >&2
    return 77
  fi
  ppd="$(find /usr/share/ppd/cups-pdf -name 'CUPS-PDF_opt.ppd' 2>/dev/null | head -n 1)"
  [ -n "$ppd" ] || { echo "no private CUPS scheduler: cups-pdf's PPD is missing" >&2; return 77; }
  # Its own folder outside the test's private one: filters run as the
  # scheduler's user (lp) and must reach the spool and the PPD.
  root="$(mktemp -d /tmp/quilmere-cups.XXXXXX)"
  qm_cups_root="$root"
  mkdir -p "$root"/{spool/tmp,cache,state,log,ppd,out}
  chmod -R 755 "$root"
  chmod 1777 "$root/out"
  port="$(qm_cups_free_port)"
  cat >"$root/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$root/cups-files.conf" <<EOF
ServerRoot $root
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
EOF
  /usr/sbin/cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
  qm_cups_pid=$!
  export CUPS_SERVER="127.0.0.1:$port"
  local _
  for _ in $(seq 1 100); do
    LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running" && break
    sleep 0.1
  done
  if ! LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
    echo "the private CUPS scheduler did not start: $(cat "$root/log/error_log" "$root/log/cupsd.out" 2>/dev/null)" >&2
    stop_private_cups
    return 1
  fi
  # The device's path names the backend's settings file for this queue.
  export QM_CUPS_QUEUE="quilmere-test-$port"
  export QM_CUPS_OUT="$root/out"
  export QM_CUPS_LOG="$root/log/error_log"
  export QUILMERE_CUPS_PPD_DIR="$root/ppd"
  qm_cups_settings="/etc/cups/cups-pdf-$QM_CUPS_QUEUE.conf"
  printf 'Out %s\nAnonDirName %s\nLog %s\n' "$QM_CUPS_OUT" "$QM_CUPS_OUT" "$root/log" >"$qm_cups_settings"
  if ! lpadmin -p "$QM_CUPS_QUEUE" -v "cups-pdf:/$QM_CUPS_QUEUE" -P "$ppd" -E 2>"$root/log/lpadmin.out"; then
    echo "the PDF queue could not be made: $(cat "$root/log/lpadmin.out")" >&2
    stop_private_cups
    return 1
  fi
}

stop_private_cups() {
  [ -n "$qm_cups_settings" ] && rm -f "$qm_cups_settings"
  qm_cups_settings=""
  if [ -n "$qm_cups_pid" ]; then
    kill "$qm_cups_pid" 2>/dev/null
    wait "$qm_cups_pid" 2>/dev/null
  fi
  qm_cups_pid=""
  [ -n "$qm_cups_root" ] && rm -rf "$qm_cups_root"
  qm_cups_root=""
}

# wait_for_queue_pdfs <count> [seconds]: true once the queue's folder holds
# that many finished PDFs and no job is pending.
wait_for_queue_pdfs() {
  local count="$1" seconds="${2:-60}" _
  for _ in $(seq 1 $((seconds * 5))); do
    if [ "$(find "$QM_CUPS_OUT" -name '*.pdf' -size +0 | wc -l)" -ge "$count" ] &&
      [ -z "$(lpstat -o "$QM_CUPS_QUEUE" 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}
