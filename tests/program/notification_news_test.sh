#!/bin/bash
# The real program under Xvfb with a loopback https site in the settings:
# the start-up check fetches the site's news and the size of the site's
# standard sound scheme, which differs from the installed one; the status
# bar's notification indicator blinks, and a click on it shows the news and
# the offer of the updated scheme in the notification window. The site's
# certificate is made here and trusted through SSL_CERT_FILE; certificates
# are still checked.
# Usage: notification_news_test.sh <program> [folder for the screenshots] [Standard.qsn]
set -u
program="$1"
shots="${2:-}"
scheme="${3:-}"
xvfb_tools="xdotool setxkbmap python3 openssl import compare"
. "$(dirname "$0")/xvfb_session.sh"

mkdir -p "$work/www"
(cd "$work" && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1) \
  || { echo "FAIL: no test certificate"; exit 1; }
today="$(date -u +%Y%m%d)"
scheme_size=0
[ -f "$scheme" ] && scheme_size=$(($(stat -c %s "$scheme") + 1))
printf '[General]\r\nUpdate_Count=1\r\nSnd_Size=%s\r\n[Update_1]\r\nID=loopback-news\r\nURL=https://127.0.0.1/news\r\nRelease_Date=%s\r\nDetails=News from the loopback site||on two lines\r\n' \
  "$scheme_size" "$today" >"$work/www/update_quilmere_en.txt"
# The loopback site of the C++ tests, taken from their header.
sed -n '/kServer = R"(/,/^)";/p' "$(dirname "$0")/../support/LoopbackHttps.h" | sed '1d;$d' >"$work/server.py"
python3 "$work/server.py" "$work/www" "$work/port" "$work/served" &
pids+=($!)
for _ in $(seq 1 200); do [ -f "$work/port" ] && break; sleep 0.05; done
[ -f "$work/port" ] || { echo "FAIL: the loopback site did not start"; exit 1; }
export SSL_CERT_FILE="$work/cert.pem"

settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nWebSite=https://127.0.0.1:%s/\n' "$(cat "$work/port")" >"$settings"
# Besides the news: the updated standard scheme, or without one the offer
# of the scheme itself.
if [ -f "$scheme" ]; then
  cp "$scheme" "$(dirname "$settings")/Standard.qsn"
  printf '[Sounds\\General Settings]\nSoundScheme=Standard.qsn\n' >>"$settings"
fi
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Hello world\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" news.rtf
. "$(dirname "$0")/dialog_steps.sh"

wait_until 'grep -qF "notifications announced: 2 pending" "$work/log"' \
  || fail "no notification was announced; the site served '$(cat "$work/served" 2>/dev/null)'"
grep -qx "/update_quilmere_en.txt" "$work/served" || fail "the site was not asked for the information"
place="$(status_panel_place 20)"
if [ -z "$place" ]; then
  fail "the notification indicator is not shown"
else
  # The indicator blinks: pictures of its place taken a little apart differ.
  read -r px py <<<"$place"
  for i in 1 2 3 4 5 6; do
    import -window root -crop 24x24+$((px - 12))+$((py - 12)) "$work/indicator-$i.png" 2>/dev/null
    sleep 0.25
  done
  blinked=""
  for i in 2 3 4 5 6; do
    [ "$(compare -metric AE "$work/indicator-1.png" "$work/indicator-$i.png" null: 2>&1 | sed 's/[^0-9].*//')" != 0 ] \
      && blinked=yes
  done
  [ -n "$blinked" ] || fail "the notification indicator did not blink"
  shot notification-indicator
  xdotool mousemove $place click 1
  wait_until 'grep -qF "notification window shown:" "$work/log"' \
    || fail "a click on the indicator showed no window"
  sleep 0.5
  shot notification-window
  keys Escape
  sleep 0.3
fi

if [ "$failures" -eq 0 ]; then echo "all notification checks passed"; else cat "$work/log" | tail -30; exit 1; fi
