#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and returns its exit code:
#   scripts/with-xvfb.sh <command> [arguments...]
# Xvfb picks a free display number itself (-displayfd) and says which once it
# takes connections, so any number of these can start at the same moment.
# (xvfb-run -a picks the first number without a lock file in /tmp: two that
# start together pick the same one, and one of them fails.) The command gets
# DISPLAY and, in a file of this run's own, a fresh XAUTHORITY cookie. The
# server is stopped however the command ends.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/brivane-xvfb-XXXXXX")"
server=""
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server takes every cookie in its -auth file whatever display it is
# written for; the client's file gets it for the display the server chose.
auth=()
if command -v xauth >/dev/null && command -v mcookie >/dev/null; then
    cookie="$(mcookie)"
    xauth -q -f "$work/server-auth" add :0 . "$cookie" 2>/dev/null
    auth=(-auth "$work/server-auth")
fi

mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 "${auth[@]}" \
    3>"$work/display" </dev/null >"$work/Xvfb.log" 2>&1 &
server=$!
if ! read -r -t 60 display <"$work/display" || [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/Xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display"
if [ ${#auth[@]} -gt 0 ]; then
    export XAUTHORITY="$work/Xauthority"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" 2>/dev/null
fi

status=0
"$@" || status=$?
exit "$status"
