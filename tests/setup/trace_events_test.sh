#!/usr/bin/env bash
# scripts/trace-events.sh as the README's recipe runs it: two runs of a
# program into two new folders each show that run's events and no other's,
# a folder that exists is refused, a run without events is said so, the
# program goes when the script is ended, and a session daemon that the
# script had to start is gone afterwards. Serialised with the other tests
# that use LTTng by their lock file.
#   trace_events_test.sh REPO BUILD_DIR PYTHON [VARIABLE=VALUE...]
# The settings after PYTHON are for the interpreter only (the sanitizer
# build's preloaded runtime).
set -uo pipefail
repo=$1
build=$2
python=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf 'FAIL: %s\n%s\n' "$1" "${2:-}"; exit 1; }
for tool in lttng lttng-sessiond babeltrace2; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing"; exit 77; }
done
exec 9>"${TMPDIR:-/tmp}/scrivant-lttng-tests.lock"
flock 9

registry=$work/registry.reg
cp "$build/registry.reg" "$registry"
for switch in DumpMsg DumpInETW; do
  SCRIVANT_REGISTRY_FILE=$registry "$build/bin/reg" add 'HKLM\SoftWare\Vandrel\Tintara6' \
    /v $switch /t REG_DWORD /d 1 /f >/dev/null || fail "reg add $switch"
done
daemon_before=no
lttng --no-sessiond list >/dev/null 2>&1 && daemon_before=yes

settings=("$@")
run() {
  SCRIVANT_REGISTRY_FILE=$registry PYTHONPATH=$build/python \
    "$repo/scripts/trace-events.sh" "$work/$1" env "${settings[@]}" "$python" -c '
import os, Scrivant
print "pid", os.getpid()
Scrivant.Scrivant()' 2>&1
}
for name in first second; do
  output=$(run $name) || fail "the $name run failed" "$output"
  pid=$(sed -n 's/^pid //p' <<<"$output")
  events=$(grep -c 'scrivant_etw:string' <<<"$output")
  own=$(grep 'scrivant_etw:string' <<<"$output" | grep -c "{ vpid = $pid }")
  [[ $events -eq 3 && $own -eq 3 ]] || fail "the $name run shows other events than its 3" "$output"
  grep -q '\[Scrivant\]\[Constructor\]' <<<"$output" || fail "no constructor event" "$output"
done
output=$(run first) && fail "a trace folder that exists was used again" "$output"
grep -q "exists: name a new folder" <<<"$output" || fail "no clear message" "$output"
# A run that writes no event at all: LTTng makes no trace, and the script
# says so and answers the program's status.
output=$(SCRIVANT_REGISTRY_FILE=$registry "$repo/scripts/trace-events.sh" "$work/none" \
  sh -c 'exit 3' 2>&1)
status=$?
[[ $status -eq 3 ]] || fail "a run without events answered $status, not the program's 3" "$output"
grep -q "wrote none" <<<"$output" && ! grep -qi "error" <<<"$output" ||
  fail "a run without events is not said clearly" "$output"
# Ended by SIGTERM while its program runs: the program goes with it.
SCRIVANT_REGISTRY_FILE=$registry "$repo/scripts/trace-events.sh" "$work/ended" sleep 600 \
  >/dev/null 2>&1 &
script=$!
for _ in $(seq 600); do [[ -s $work/ended/program.pid ]] && break; sleep 0.1; done
program=$(cat "$work/ended/program.pid")
kill -TERM $script
wait $script
# Its state from /proc (no ps on a minimal system); a zombie has ended.
alive() {
  local state
  state=$(sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$program/stat" 2>/dev/null)
  [[ -n $state && $state != Z ]]
}
for _ in $(seq 600); do alive || break; sleep 0.1; done
alive && { kill "$program"; fail "the program of a script ended by SIGTERM still runs"; }
if [[ $daemon_before == no ]] && lttng --no-sessiond list >/dev/null 2>&1; then
  fail "the session daemon that the script started still runs"
fi
echo "PASSED"
