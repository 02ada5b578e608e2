# How the fuzzing tools run each program; sourced by fuzz/campaign and fuzz/corpus.
# shellcheck shell=bash

# Each program's facts, by its name: its dictionary (named by its input's
# format), the extension of its input files, the bytes its seeds end with, and
# below its driver line. The programs are those of the build (read_programs).
declare -A dictionary_of=([wrkexport]=work [wrkcopyist]=work [wrkmidi]=work [wrkroll]=work [wrkxml]=work [wrkimport]=ascii
  [scorecomp]=score [smfscore]=midi [midiwrk]=midi)
# Input files carry the extension the program expects; converters add it when missing.
declare -A extension_of=([wrkexport]=WRK [wrkcopyist]=WRK [wrkmidi]=WRK [wrkroll]=WRK [wrkxml]=WRK [wrkimport]=ASC [scorecomp]=sc
  [smfscore]=mid [midiwrk]=mid)
# wrkcopyist reads its clef keys from the same bytes: keys after the end record.
# shellcheck disable=SC2034 # read by fuzz/campaign
declare -A seed_end_of=([wrkcopyist]=tbtbtbtbtbtbtbtbtb)

# read_programs BUILD: sets all_programs to the programs CMake lists in
# BUILD/programs.txt; fails for one without a dictionary, extension or driver line.
read_programs() {
  local p
  [ -f "$1/programs.txt" ] || { echo "$1/programs.txt is missing: configure $1 first" >&2; return 1; }
  mapfile -t all_programs <"$1/programs.txt"
  for p in "${all_programs[@]}"; do
    if [ -z "${dictionary_of[$p]+set}" ] || [ -z "${extension_of[$p]+set}" ] || ! driver_of "$p" . in >/dev/null; then
      echo "fuzz/programs.sh: $p has no dictionary, extension or driver line" >&2
      return 1
    fi
  done
}

# Prepares a program's working folder: the include files that scores name
# (from the seed folder $2), output sinks with the extensions the converters
# expect, and standard input as a work file for wrkcopyist.
prepare_folder() {
  local work=$1 made=$2
  mkdir -p "$work"
  cp "$made/inc.sc" "$made/notes.sc" "$work/"
  printf '@include inc.sc\n' >"$work/self.sc"
  for ext in ASC WRK STR MID SVG musicxml; do ln -sf /dev/null "$work/null.$ext"; done
  ln -sf /dev/stdin "$work/stdin.WRK"
}

# The afl-fuzz, afl-cmin or afl-tmin arguments for a program: where the input
# file goes (-f), then the command. $1 program, $2 working folder, $3 input
# file, $4 variant (odd: with the options that reach the trace output, or for
# wrkroll the largest scale).
driver_of() {
  local p=$1 work=$2 input=$3 variant=${4:-0} bin=$build/bin
  case $p in
    wrkexport) echo "-f $input -- $bin/wrkexport $input $work/null.ASC" ;;
    wrkimport) echo "-f $input -- $bin/wrkimport $input $work/null.WRK" ;;
    # An odd division makes the measure starts fall between ticks.
    wrkmidi) ((variant % 2)) && echo "-f $input -- $bin/wrkmidi -d 7 $input $work/null.MID" ||
      echo "-f $input -- $bin/wrkmidi $input $work/null.MID" ;;
    # The work file is standard input opened afresh; the clef keys come from
    # descriptor 0 at offset 0, so the input's own bytes answer the questions.
    wrkcopyist) echo "-- $bin/wrkcopyist $work/stdin.WRK $work/null.STR" ;;
    # The odd variant asks for the largest scale, where small files make endless pictures.
    wrkroll) ((variant % 2)) && echo "-f $input -- $bin/wrkroll -q 1000 -d 1 $input $work/null.SVG" ||
      echo "-f $input -- $bin/wrkroll $input $work/null.SVG" ;;
    # The odd variant takes a fixed grid and a small division, where measures are shortest.
    wrkxml) ((variant % 2)) && echo "-f $input -- $bin/wrkxml -g 16 -d 1 $input $work/null.musicxml" ||
      echo "-f $input -- $bin/wrkxml $input $work/null.musicxml" ;;
    # A division prime to every MIDI division makes every time round.
    midiwrk) ((variant % 2)) && echo "-f $input -- $bin/midiwrk -d 7 $input $work/null.WRK" ||
      echo "-f $input -- $bin/midiwrk $input $work/null.WRK" ;;
    scorecomp) ((variant % 2)) && echo "-f $input -- $bin/scorecomp -d -m -s 3 -p 7 $input" ||
      echo "-f $input -- $bin/scorecomp $input" ;;
    smfscore) ((variant % 2)) && echo "-f $input -- $bin/smfscore -t -d -c -p 3 $input" ||
      echo "-f $input -- $bin/smfscore $input" ;;
    *) return 1 ;;
  esac
}

# AFL++ takes the exit statuses 23 and 86 of a sanitized program for leak and
# memory reports; scorecomp exits with the failing line's number, so its
# binary check (which turns that rule on) is skipped. Sanitizer reports still
# end the run by a signal and count as crashes.
afl_env_of() {
  [ "$1" = scorecomp ] && echo AFL_SKIP_BIN_CHECK=1 || true
}
