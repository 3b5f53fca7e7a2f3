#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the local form of the many-machines recipe, read from the document
# that gives it, on awkward names and a file that fails, then resumes it.
# Arguments: the document, the folder of the zelvo-resize to run, a sample
# BMP file and a scratch folder. Exit 77 (skipped) without GNU parallel.
set -euo pipefail
document="$(realpath "$1")" tool_folder="$(realpath "$2")" sample="$(realpath "$3")"
work="$(realpath -m "$4")"
if ! parallel --version 2>/dev/null | grep -q "GNU parallel"; then
  echo "SKIPPED: GNU parallel is not installed"
  exit 77
fi

# The code block after the marker line that names it.
block() {
  awk -v marker="$1" 'index($0, marker) { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "${document}"
}
run_block="$(block "the local run, read and run by")"
resume_block="$(block "the local resume, read and run by")"
if [ -z "${run_block}" ] || [ -z "${resume_block}" ]; then
  echo "no recipe in ${document}"
  exit 1
fi

rm -rf "${work}"
mkdir -p "${work}/photos/sub dir" "${work}/photos/deep/er"
cd "${work}"
names=("photos/with space.bmp" $'photos/sub dir/new\nline.bmp' "photos/-dash.bmp"
       "photos/\$(touch pwned) \`touch pwned\` \"double\" 'single'.bmp"
       $'photos/deep/er/r\u00e9sum\u00e9 *?.bmp' "photos/tab	and;semicolon&.bmp")
for name in "${names[@]}"; do cp "${sample}" "${name}"; done
printf 'not a bitmap, longer than the fourteen bytes of a file header\n' >photos/broken.bmp
# parallel keeps its own files under the home folder.
export HOME="${work}" PATH="${tool_folder}:${PATH}"

expect_outputs() {
  for name in "${names[@]}"; do
    [ "$(stat -c %s "half/${name}" 2>/dev/null)" == "$1" ] || { echo "half/${name} is missing or wrong"; exit 1; }
  done
}

# One file fails: parallel's status counts it, and everything else is done.
status=0
bash -c "${run_block}" 2>run.err || status=$?
[ "${status}" -eq 1 ] || { cat run.err; echo "the run exited ${status}, not 1"; exit 1; }
grep -q "photos/broken.bmp" run.err || { cat run.err; echo "no line for the failed file"; exit 1; }
expect_outputs 4662
[ ! -e half/photos/broken.bmp ] || { echo "the failed file has an output"; exit 1; }
[ -z "$(find . -name pwned)" ] || { echo "a file name ran as a command"; exit 1; }

# As a run killed before its last job: that job is not in the log and has
# no output. Mend the failed file, mark one done output, and resume.
last_seq="$(awk -F'\t' 'NR > 1 { if ($1 > max) max = $1 } END { print max }' half.log)"
last_name="$(find photos -name '*.bmp' -print0 | sort -z | tr '\0\n' '\n\001' | sed -n "${last_seq}p" | tr '\001' '\n')"
awk -F'\t' -v seq="${last_seq}" '$1 != seq' half.log >half.log.cut && mv half.log.cut half.log
rm -f "half/${last_name}"
cp "${sample}" photos/broken.bmp
kept="half/${names[0]}"
[ "${kept}" != "half/${last_name}" ] || kept="half/${names[1]}"
printf 'left alone by the resumed run\n' >"${kept}"
status=0
bash -c "${resume_block}" 2>resume.err || status=$?
[ "${status}" -eq 0 ] || { cat resume.err; echo "the resumed run exited ${status}"; exit 1; }
[ "$(stat -c %s half/photos/broken.bmp)" -eq 4662 ] || { echo "the mended file was not resized"; exit 1; }
[ "$(stat -c %s "half/${last_name}")" -eq 4662 ] || { echo "the unfinished job was not run"; exit 1; }
[ "$(cat "${kept}")" == "left alone by the resumed run" ] || { echo "a finished job ran again"; exit 1; }
cd / && rm -rf "${work}"
echo "the recipe resized every file, counted the failure and resumed"
