# Shared by the DOSBox benchmarks (sourced): a work folder with the example
# board as C:\BBS and an empty C:\DOOR, and DOSBox's settings for a quick,
# silent, headless run.

# dosbox_work: makes $work (removed at exit) with c/BBS and c/DOOR, and
# $work/dosbox.conf; extra settings for the configuration come on stdin.
dosbox_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/c/BBS" "$work/c/DOOR"
  cp examples/bbs/* "$work/c/BBS/"
  {
    printf '[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n'
    cat
  } >"$work/dosbox.conf"
}

# dosbox_batch NAME: runs C:\NAME.BAT in DOSBox, headless; its output is discarded.
dosbox_batch() {
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" timeout 300 dosbox -conf "$work/dosbox.conf" \
    -c "mount c \"$work/c\"" -c "c:" -c "CALL $1.BAT" -c "exit"
}

# dosbox_metered_runs RUNS SETUP COMMAND...: writes C:\RUNS.BAT and runs it:
# the batch line SETUP (none when empty), then in C:\DOOR, for each COMMAND,
# a METER.COM reading before and after RUNS runs of it (the readings in
# C:\METER.BIN, which METER.COM I starts). Fails when DOSBox did not get to
# the end of the batch.
dosbox_metered_runs() {
  local runs=$1 setup=$2 command i
  shift 2
  {
    printf '@ECHO OFF\r\n'
    [ -z "$setup" ] || printf '%s\r\n' "$setup"
    printf 'CD \\DOOR\r\nC:\\METER.COM I\r\n'
    for command in "$@"; do
      printf 'C:\\METER.COM\r\n'
      for ((i = 0; i < runs; i++)); do printf '%s\r\n' "$command"; done
      printf 'C:\\METER.COM\r\n'
    done
    printf 'ECHO done>C:\\DONE.TXT\r\n'
  } >"$work/c/RUNS.BAT"
  dosbox_batch RUNS >/dev/null 2>&1
  [ -f "$work/c/DONE.TXT" ] || { echo "DOSBox did not finish RUNS.BAT" >&2; exit 1; }
}
