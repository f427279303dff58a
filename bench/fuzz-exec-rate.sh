#!/bin/bash
# Executions a second of the driver-interface fuzz targets (printer-interface
# module, UI library, Windows stand-in, job and sheet tools) in the libFuzzer
# tree, each run SECONDS on its corpus. New inputs go to a scratch folder, so
# the checked-in corpora stay as they are. Prints per target libFuzzer's
# executions a second (wall clock), executions per CPU second (user and
# system time of the process, start-up included), which a busy machine
# disturbs less, and the same past start-up: a first run that only loads the
# corpus is taken off the executions and the CPU time (on a loaded machine
# a short run gets little CPU, and start-up is then most of it).
#   bench/fuzz-exec-rate.sh [-s SECONDS] [-b BUILD] [TARGET...]
# Defaults: 30 seconds, build/fuzz, every target below.
set -u
secs=30
build=build/fuzz
while getopts "s:b:h" o; do
    case $o in
    s) secs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$root/$build ;; esac

# target, its binary under the build tree, its corpus under the sources
targets="
PrinterDataFuzzer winnt40/fuzz/PrinterDataFuzzer winnt40/fuzz/corpus
DevModeConversionFuzzer winnt40/fuzz/DevModeConversionFuzzer winnt40/fuzz/corpus-DevModeConversionFuzzer
DevModeMergeFuzzer winnt40/fuzz/DevModeMergeFuzzer winnt40/fuzz/corpus-DevModeMergeFuzzer
SpoolerFormsFuzzer winnt40/fuzz/SpoolerFormsFuzzer winnt40/fuzz/corpus-SpoolerFormsFuzzer
DeviceCapabilitiesFuzzer winnt40/fuzz/DeviceCapabilitiesFuzzer winnt40/fuzz/corpus-DeviceCapabilitiesFuzzer
StoredSettingsFuzzer winnt40/fuzz/StoredSettingsFuzzer winnt40/fuzz/corpus-StoredSettingsFuzzer
DevModeRequestFuzzer winnt40/fuzz/DevModeRequestFuzzer winnt40/fuzz/corpus-DevModeRequestFuzzer
JobDevModeFuzzer winnt40/fuzz/JobDevModeFuzzer winnt40/fuzz/corpus-JobDevModeFuzzer
AgentAnswerFuzzer winnt40/fuzz/AgentAnswerFuzzer winnt40/fuzz/corpus-AgentAnswerFuzzer
VersionInfoFuzzer uilib/fuzz/VersionInfoFuzzer uilib/fuzz/corpus/VersionInfo
PfmFuzzer uilib/fuzz/PfmFuzzer uilib/fuzz/corpus/Pfm
PcmFuzzer uilib/fuzz/PcmFuzzer uilib/fuzz/corpus/Pcm
FontImageFuzzer uilib/fuzz/FontImageFuzzer uilib/fuzz/corpus/FontImage
QuicksetPoolFuzzer uilib/fuzz/QuicksetPoolFuzzer uilib/fuzz/corpus/QuicksetPool
WatermarkListFuzzer uilib/fuzz/WatermarkListFuzzer uilib/fuzz/corpus/WatermarkList
ValueFileFuzzer winshim/fuzz/ValueFileFuzzer winshim/fuzz/corpus/ValueFile
ProfileFuzzer winshim/fuzz/ProfileFuzzer winshim/fuzz/corpus/Profile
SpoolerStateFuzzer winshim/fuzz/SpoolerStateFuzzer winshim/fuzz/corpus/SpoolerState
PngFuzzer winshim/fuzz/PngFuzzer winshim/fuzz/corpus/Png
ResourceSourceFuzzer winshim/fuzz/ResourceSourceFuzzer winshim/fuzz/corpus/ResourceSource
DevModeFileFuzzer tools/qvjob/fuzz/DevModeFileFuzzer tools/qvjob/fuzz/corpus
SheetScriptFuzzer tools/uisheet/fuzz/SheetScriptFuzzer tools/uisheet/fuzz/corpus
"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-rate.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
printf '%-26s %10s %12s %12s\n' target "exec/s" "exec/CPU-s" "past start"
echo "$targets" | while read -r name binary corpus; do
    [ -n "$name" ] || continue
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    if [ ! -x "$build/$binary" ]; then
        printf '%-26s %10s\n' "$name" "not built"
        continue
    fi
    work=$scratch/$name
    mkdir -p "$work/new" "$work/tmp"
    (cd "$work" && TMPDIR=$work/tmp QV_STATE_DIR=$work/tmp/state0 /usr/bin/time -f 'cpu %U %S' \
        "$build/$binary" -runs=0 -print_final_stats=1 "$root/$corpus" >log0 2>&1)
    (cd "$work" && TMPDIR=$work/tmp QV_STATE_DIR=$work/tmp/state /usr/bin/time -f 'cpu %U %S' \
        "$build/$binary" -max_total_time="$secs" -print_final_stats=1 new "$root/$corpus" >log 2>&1)
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
    runs0=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log0")
    rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
    cpu=$(awk -v n="${runs:-0}" '/^cpu / {c = $2 + $3; printf "%d", (c > 0 ? n / c : 0)}' "$work/log")
    cpu0=$(awk '/^cpu / {print $2 + $3}' "$work/log0")
    past=$(awk -v n="${runs:-0}" -v n0="${runs0:-0}" -v c0="${cpu0:-0}" \
        '/^cpu / {c = $2 + $3 - c0; printf "%d", (c > 0 && n > n0 ? (n - n0) / c : 0)}' "$work/log")
    printf '%-26s %10s %12s %12s\n' "$name" "${rate:-failed}" "${cpu:--}" "${past:--}"
    rm -rf "$work"
done
