#!/usr/bin/env bash
# Records the module's event-trace messages (provider scrivant_etw) of one
# run of a program and prints them:
#   scripts/trace-events.sh FOLDER PROGRAM [ARGUMENT...]
# The trace is written to FOLDER, which must not exist yet, and only the
# events of the program's own process are printed (a session records every
# process that writes events meanwhile), so that a run shows its own events.
# The LTTng session has a name of its own and is destroyed afterwards; a
# session daemon is started only when none answers, and then stopped again.
# The program's messages become events when its registry file has DumpMsg
# and DumpInETW on. Exits with the program's status; ended by a signal, it
# ends the program too.
set -euo pipefail
[[ $# -ge 2 ]] || { sed -n '2,12s/^# \{0,1\}//p' "$0" >&2; exit 2; }
folder=$1
shift
[[ ! -e "$folder" ]] || { echo "trace-events: $folder exists: name a new folder" >&2; exit 2; }
for tool in lttng lttng-sessiond babeltrace2; do
  command -v "$tool" >/dev/null ||
    { echo "trace-events: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
session="scrivant-$(basename "$folder")-$$"
lttng() { command lttng --no-sessiond "$@"; }

daemon=""
created=""
running=""
finish() {
  # Ended while the program runs (SIGTERM, SIGHUP): the program goes too.
  # Its process id is not free again before this shell has waited for it.
  [[ -z "$running" ]] || kill -TERM "$(cat "$folder/program.pid")" 2>/dev/null || true
  [[ -z "$created" ]] || lttng destroy "$session" >/dev/null 2>&1 || true
  if [[ -n "$daemon" ]]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
}
trap finish EXIT

if ! lttng list >/dev/null 2>&1; then
  lttng-sessiond >"$folder/sessiond.log" 2>&1 &
  daemon=$!
  for _ in $(seq 100); do
    lttng list >/dev/null 2>&1 && break
    kill -0 "$daemon" 2>/dev/null || { cat "$folder/sessiond.log" >&2; exit 1; }
    sleep 0.1
  done
fi

lttng create "$session" --output="$folder/trace" >/dev/null
created=yes
lttng enable-event --userspace 'scrivant_etw:*' --session="$session" >/dev/null
lttng add-context --userspace --type=vpid --session="$session" >/dev/null
lttng start "$session" >/dev/null
status=0
# The program keeps this shell's standard input and the process id written.
running=yes
bash -c 'echo $$ >"$0"; exec "$@"' "$folder/program.pid" "$@" || status=$?
running=""
lttng stop "$session" >/dev/null
lttng destroy "$session" >/dev/null
created=""
pid=$(cat "$folder/program.pid")
# LTTng writes no trace (no metadata) when no process wrote an event meanwhile.
if [[ -n "$(find "$folder/trace" -name metadata -print -quit 2>/dev/null)" ]]; then
  babeltrace2 "$folder/trace" >"$folder/events.txt"
else
  : >"$folder/events.txt"
fi
echo "trace-events: the events of process $pid, from $folder/trace:"
grep -F "{ vpid = $pid }" "$folder/events.txt" ||
  echo "trace-events: process $pid wrote none (DumpMsg and DumpInETW on in its registry file make its messages events)"
others=$(grep -vcF "{ vpid = $pid }" "$folder/events.txt" || true)
[[ "$others" == 0 ]] || echo "trace-events: $others events of other processes left out"
exit "$status"
