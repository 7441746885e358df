#!/usr/bin/env bash
# Runs each fuzz target over its corpus, then goes on fuzzing it for SECONDS more, FUZZ_JOBS (4) at once:
#   scripts/fuzz.sh FUZZ_BIN_FOLDER SECONDS [TARGET...]
# The corpus of a target is what tests/fuzz/corpus/<name>/ holds (hand-made seeds, and every input that once failed),
# with the seeds gathered from the test files and the example game. What fuzzing adds stays in build/fuzz/corpus/.
# Any crash, leak, sanitizer report, timeout or excess of memory fails the run; the input is kept in build/fuzz/findings/.
# FUZZ_WORK names another folder for the corpora, findings and logs.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$1
seconds=$2
shift 2
work=${FUZZ_WORK:-$(pwd)/build/fuzz}
release=build/release/bin
mkdir -p "$work/corpus" "$work/findings" "$work/logs"
# Reports name the functions and lines.
symbolizer=$(command -v llvm-symbolizer-19 || command -v llvm-symbolizer || true)
[[ -n $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer

targets=("$@")
if ((${#targets[@]} == 0)); then
    for program in "$bin"/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

# Seeds from the tree, by target.
gather() {
    local name=$1 corpus=$2
    case $name in
        icon_*) cp examples/cellars/icons/*.png tests/language/*/files/*.qxi "$corpus"/ ;;
        qx_source) for file in examples/cellars/*.qx tests/language/*/*.qx; do cp "$file" "$corpus/${file//\//_}"; done ;;
        map_file) cp examples/cellars/cellars.qxm "$corpus"/ ;;
        world_file | savefile) gather_built "$name" "$corpus" ;;
    esac
}

# Worlds and savefiles need the compiler and server of a release build; without one, the kept corpus must serve.
gather_built() {
    local name=$1 corpus=$2 scratch tolvane
    [[ -x $release/karnap && -x $release/tolvane ]] || return 0
    tolvane=$(realpath "$release/tolvane")
    scratch=$(mktemp -d)
    cp -r examples/cellars "$scratch/cellars"
    "$release/karnap" "$scratch/cellars/cellars.qxe" >/dev/null && cp "$scratch/cellars/cellars.qxb" "$corpus/cellars.qxb"
    if [[ $name == savefile ]]; then
        mkdir "$scratch/seed"
        cp tests/fuzz/seeds/savefile_world.qx "$scratch/seed/seed.qx"
        printf '#include "seed.qx"\n' >"$scratch/seed/seed.qxe"
        "$release/karnap" "$scratch/seed/seed.qxe" >/dev/null &&
            (cd "$scratch/seed" && timeout 60 "$tolvane" seed.qxb -quiet >/dev/null 2>&1 || true)
        [[ -f $scratch/seed/seed.sav ]] && cp "$scratch/seed/seed.sav" "$corpus/seed.sav"
    fi
    rm -rf "$scratch"
}

# Seconds that one input may take under the sanitizers. A stream of icon operations may make the largest icon that a
# world can record, twice, which takes seconds at full speed and tens of seconds here.
timeout_of() {
    case $1 in
        icon_op_stream) echo 60 ;;
        *) echo 10 ;;
    esac
}

run_target() {
    local name=$1 corpus=$work/corpus/$1 log=$work/logs/$1.log
    local options=("-timeout=$(timeout_of "$name")" -rss_limit_mb=2560 -print_final_stats=1
        "-artifact_prefix=$work/findings/$name-")
    mkdir -p "$corpus"
    if [[ -d tests/fuzz/corpus/$name ]]; then cp tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true; fi
    gather "$name" "$corpus" 2>/dev/null || true
    if "$bin/fuzz_$name" "${options[@]}" -runs=0 "$corpus" >"$log" 2>&1 &&
        "$bin/fuzz_$name" "${options[@]}" -max_total_time="$seconds" "$corpus" >>"$log" 2>&1; then
        echo "fuzz $name: passed, $(grep -c '' < <(ls "$corpus")) inputs in its corpus"
    else
        echo "fuzz $name: FAILED, see $log"
        tail -n 30 "$log"
        return 1
    fi
}
export -f run_target timeout_of gather gather_built
export bin seconds work release

failed=0
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-4}" -I{} bash -c 'run_target {}' || failed=1
total=${#targets[@]}
if ((failed)); then
    bad=$(ls "$work/findings" | wc -l)
    echo "fuzz: some of $total targets failed; $bad findings in $work/findings"
    exit 1
fi
echo "fuzz: $total passed, 0 failed"
