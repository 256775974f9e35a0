#!/usr/bin/env bash
# norvo-cups through a real cupsd, which the test starts in a private
# directory of its own and stops again: queues with a file device and the
# PPD file Norvo installs (norvo.ppd), jobs of groff's output sent with lp.
# A queue's output must be exactly the bytes of norvo - - at the job's line
# length (80, the job's norvo-line-length, the queue's NorvoLineLength), the
# job's copies one after another; a plain PostScript queue with Norvo's
# .convs file prints through Norvo too; a job whose file is given up, or
# whose option is wrong, stops with Norvo's reason as its state message and
# nothing on the device. Nothing sleeps: the socket and the jobs' states are
# polled.
#   tests/cups/cups_test.sh NORVO NORVO_CUPS SOURCE_DIR
# As root it runs twice, as root (cupsd runs the filter as lp) and under
# setpriv as nobody; as anyone else once, as that user. Exit 77 (skipped,
# said loudly) where cupsd or a client is missing.
set -u
export LC_ALL=C

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# ------------------------------------------------------------ one pass
# The private cupsd's directory: under /tmp with a short name, for its
# socket's path must stay below 108 bytes; 0755, for as root cupsd runs the
# filters as lp.
B=""
cupsd_pid=""
failures=0
checks=0

fail() {
  echo "cups: FAIL ($who): $*"
  failures=$((failures + 1))
}

# What the scheduler's log says of a queue's job, where it went wrong.
show_job_log() {
  local queue=$1
  echo "---- $B/log/error_log on $queue's job ${job[$queue]:-}"
  grep -a "\[Job ${job[$queue]:-none}\]" "$B/log/error_log" 2>/dev/null | grep -v 'envp\[' | tail -n 30
}

# Where the queues could not even be made: the log's last lines.
show_log() {
  echo "---- $B/log/error_log (the last lines)"
  tail -n 40 "$B/log/error_log" 2>/dev/null
}

stop_cupsd() {
  [ -n "$cupsd_pid" ] || return 0
  kill -TERM "$cupsd_pid" 2>/dev/null
  wait "$cupsd_pid" 2>/dev/null
  cupsd_pid=""
}

make_layout() {
  B=$(mktemp -d /tmp/nc.XXXXXX) || return 1
  chmod 755 "$B"
  mkdir -p "$B"/etc/ppd "$B"/spool/tmp "$B"/cache "$B"/run "$B"/log "$B"/out \
    "$B"/bin/filter "$B"/bin/backend "$B"/bin/daemon
  chmod -R 755 "$B"
  ln -s /usr/lib/cups/daemon/cups-exec "$B/bin/daemon/cups-exec"
  # As root cupsd runs only a filter that root owns and nobody else may write.
  install -m 755 "$work/norvo-cups" "$B/bin/filter/norvo-cups"
  cp "$work/norvo.convs" "$B/etc/norvo.convs"
  cat >"$B/etc/cups-files.conf" <<EOF
ServerRoot $B/etc
ServerBin $B/bin
DataDir /usr/share/cups
RequestRoot $B/spool
TempDir $B/spool/tmp
CacheDir $B/cache
StateDir $B/run
ErrorLog $B/log/error_log
AccessLog $B/log/access_log
PageLog $B/log/page_log
Printcap $B/run/printcap
FileDevice Yes
EOF
  cat >"$B/etc/cupsd.conf" <<EOF
LogLevel debug
MaxLogSize 0
Listen $B/cups.sock
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$B/wait-job.test" <<'EOF'
{
  NAME "The job has ended (completed, stopped, canceled or aborted)"
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job_id
  ATTR name requesting-user-name $user
  STATUS successful-ok
  EXPECT job-state OF-TYPE enum WITH-VALUE >5 REPEAT-NO-MATCH
  DELAY "0,0.02"
  DISPLAY job-state
}
EOF
  sed 's/DISPLAY job-state$/DISPLAY job-printer-state-message/; /EXPECT/d; /DELAY/d' \
    "$B/wait-job.test" >"$B/job-message.test"
}

# Waits for the scheduler to answer on its socket; false when it ended or
# took more than ten seconds.
wait_for_cupsd() {
  local deadline=$(($(now_ms) + 10000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if ! kill -0 "$cupsd_pid" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$cupsd_pid/status" 2>/dev/null; then
      echo "cups: cupsd ended at its start:"; cat "$B/log/cupsd.out" "$B/log/error_log" 2>/dev/null | tail -n 20
      return 1
    fi
    [ -S "$B/cups.sock" ] && lpstat -r 2>/dev/null | grep -q 'scheduler is running' && return 0
  done
  echo "cups: cupsd did not answer within ten seconds"
  return 1
}

start_cupsd() {
  /usr/sbin/cupsd -f -c "$B/etc/cupsd.conf" -s "$B/etc/cups-files.conf" \
    </dev/null >"$B/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  export CUPS_SERVER=$B/cups.sock
  wait_for_cupsd
}

queue_uri() { echo "ipp://%2F${B//\//%2F}%2Fcups.sock/printers/$1"; }

# add_queue NAME PPD [lpadmin options...]: a queue whose device is the file
# out/NAME.
add_queue() {
  local name=$1 ppd=$2
  shift 2
  lpadmin -p "$name" -E -v "file://$B/out/$name" -P "$ppd" "$@" </dev/null 2>"$B/log/lpadmin.err" ||
    { fail "lpadmin $name: $(cat "$B/log/lpadmin.err")"; return 1; }
}

# submit QUEUE FILE [lp options...]: the job's number in job[QUEUE].
declare -A job=()
submit() {
  local queue=$1 file=$2 said
  shift 2
  said=$(lp -d "$queue" "$@" "$file" </dev/null 2>&1) || { fail "lp -d $queue: $said"; return 1; }
  job[$queue]=$(sed -n 's/^request id is .*-\([0-9][0-9]*\) .*/\1/p' <<<"$said")
}

# The job's state once it has ended (completed, processing-stopped, ...).
ended_state() {
  local queue=$1
  ipptool -c -d "job_id=${job[$queue]}" "$(queue_uri "$queue")" "$B/wait-job.test" </dev/null | sed -n 2p
}

job_message() {
  local queue=$1 m
  m=$(ipptool -c -d "job_id=${job[$queue]}" "$(queue_uri "$queue")" "$B/job-message.test" </dev/null | sed -n 2p)
  m=${m#\"}
  echo "${m%\"}"
}

# expect_printed QUEUE EXPECTED_FILE: the job completed, and its device got
# exactly those bytes.
expect_printed() {
  local queue=$1 expected=$2 state
  checks=$((checks + 1))
  local before=$failures
  state=$(ended_state "$queue")
  if [ "$state" != completed ]; then
    fail "$queue: job ${job[$queue]} ended $state, not completed"
  elif ! cmp -s "$B/out/$queue" "$expected"; then
    fail "$queue: the device got $(stat -c %s "$B/out/$queue" 2>/dev/null || echo no) bytes, not the $(stat -c %s "$expected") of $(basename "$expected")"
  fi
  [ "$failures" -eq "$before" ] || show_job_log "$queue"
}

# expect_stopped QUEUE MESSAGE: the job stopped, its state message is
# MESSAGE (job %s stands for its number), nothing reached the device.
expect_stopped() {
  local queue=$1 message=$2 state got
  checks=$((checks + 1))
  local before=$failures
  message=${message//%s/${job[$queue]}}
  state=$(ended_state "$queue")
  [ "$state" = processing-stopped ] || fail "$queue: job ${job[$queue]} ended $state, not processing-stopped"
  got=$(job_message "$queue")
  [ "$got" = "$message" ] || fail "$queue: the job's state message is '$got', not '$message'"
  [ ! -s "$B/out/$queue" ] || fail "$queue: $(stat -c %s "$B/out/$queue") bytes reached the device"
  [ "$failures" -eq "$before" ] || show_job_log "$queue"
}

run_pass() {
  work=$1
  who=$2
  local t0 t1 ppd=$work/norvo.ppd plain=$work/plain.ppd
  t0=$(now_ms)
  make_layout || { echo "cups: no directory for cupsd under /tmp"; return 1; }
  if [ $((${#B} + 10)) -ge 108 ]; then echo "cups: $B/cups.sock is too long for a socket"; return 1; fi
  trap 'stop_cupsd; rm -rf "$B"' EXIT
  start_cupsd || return 1
  add_queue q80 "$ppd" && add_queue q60 "$ppd" && add_queue q72 "$ppd" -o NorvoLineLength=72 &&
    add_queue copies "$ppd" && add_queue verify "$ppd" && add_queue unverified "$ppd" && add_queue plain "$plain" &&
    add_queue given-up "$ppd" && add_queue bad-option "$ppd" || { show_log; return 1; }
  submit q80 "$work/doc.ps"
  submit q60 "$work/doc.ps" -o norvo-line-length=60
  submit q72 "$work/doc.ps"
  submit copies "$work/doc.ps" -n 3
  submit verify "$work/doc.ps" -o norvo-verify
  submit unverified "$work/doc.ps" -o norvo-verify=false
  submit plain "$work/doc.ps"
  submit given-up "$work/bad.ps"
  submit bad-option "$work/doc.ps" -o norvo-line-length=5
  expect_printed q80 "$work/doc.80"
  expect_printed q60 "$work/doc.60"
  expect_printed q72 "$work/doc.72"
  expect_printed copies "$work/doc.80x3"
  expect_printed verify "$work/doc.80"
  expect_printed unverified "$work/doc.80"
  expect_printed plain "$work/doc.80"
  expect_stopped given-up "$(cat "$work/bad.reason")"
  expect_stopped bad-option "Option norvo-line-length=5 needs a line length from 7 to 32767!"
  stop_cupsd
  t1=$(now_ms)
  echo "cups: as $who ($(id -un 2>/dev/null || id -u)), $checks jobs checked, $failures failed, $((t1 - t0)) ms from cupsd's start to its end"
  [ "$failures" -eq 0 ]
}

if [ "${1:-}" = --pass ]; then
  run_pass "$2" "$3"
  exit
fi

# ------------------------------------------------------------ the test
norvo=$1
filter=$2
src=$3
start=$(now_ms)
missing=()
for tool in /usr/sbin/cupsd lp lpadmin lpstat ipptool groff; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ -x /usr/lib/cups/daemon/cups-exec ] || missing+=(/usr/lib/cups/daemon/cups-exec)
if [ ${#missing[@]} -gt 0 ]; then
  echo "cups: SKIPPED: ${missing[*]} missing (scripts/install-deps.sh installs cups-daemon, cups-client, cups-ipp-utils and groff as root)"
  exit 77
fi

# What every pass reads, in a directory that every user can read: the
# filter, this script, the PPD files, the groff output and the outputs
# norvo itself gives it.
work=$(mktemp -d /tmp/norvo-cups-test.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$filter" "$work/norvo-cups"
cp "$0" "$work/cups_test.sh"
cp "$src/engine/cups/norvo.ppd" "$src/engine/cups/norvo.convs" "$work/"
# A plain PostScript printer's PPD: Norvo's without its filter line.
sed '/^\*cupsFilter2:/d' "$work/norvo.ppd" >"$work/plain.ppd"
groff -Tps -man "$src/norvo.1" >"$work/doc.ps" 2>/dev/null </dev/null
[ -s "$work/doc.ps" ] || { echo "cups: groff made no PostScript"; exit 1; }
for length in 80 60 72; do "$norvo" -"$length" - - <"$work/doc.ps" >"$work/doc.$length" || exit 1; done
cat "$work/doc.80" "$work/doc.80" "$work/doc.80" >"$work/doc.80x3"
# groff's output with a NUL byte on a line of its own halfway: given up,
# and norvo's reason, with the job's name for standard input's.
half=$(($(wc -l <"$work/doc.ps") / 2))
{ head -n "$half" "$work/doc.ps"; printf '\0\n'; tail -n +"$((half + 1))" "$work/doc.ps"; } >"$work/bad.ps"
"$norvo" - - <"$work/bad.ps" 2>&1 >/dev/null | sed -n 's/^Cannot convert standard input: /Cannot convert job %s: /p' >"$work/bad.reason"
[ -s "$work/bad.reason" ] || { echo "cups: norvo did not give the file with a NUL byte up"; exit 1; }
chmod -R a+rX "$work"

status=0
if [ "$(id -u)" -eq 0 ]; then
  bash "$work/cups_test.sh" --pass "$work" root || status=1
  if command -v setpriv >/dev/null 2>&1; then
    HOME=$work setpriv --reuid=65534 --regid=65534 --clear-groups \
      bash "$work/cups_test.sh" --pass "$work" nobody || status=1
  else
    echo "cups: SKIPPED the pass as an ordinary user: setpriv missing (util-linux)"
  fi
else
  bash "$work/cups_test.sh" --pass "$work" "$(id -un 2>/dev/null || id -u)" || status=1
fi
echo "cups: the whole test took $(($(now_ms) - start)) ms"
exit $status
