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
