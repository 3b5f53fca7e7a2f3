#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conversion a refusal suggests, run as the tool prints it: for each
# kind of file ImageMagick can make that the library refuses, the hint for
# every ImageMagick installed (magick for 7, convert for 6) is taken from
# the tool's message, FILE and NEW.bmp put in, and run; the tool must then
# resize what it wrote. Exits 77 (skipped) when no ImageMagick is there.
# Arguments: TOOL SAMPLE WORK_DIR.
set -euo pipefail
tool="$1" sample="$2" work="$3"
rm -rf "${work}" && mkdir -p "${work}"

# A program of that name that says it is ImageMagick (not GraphicsMagick's
# convert, nor anything else of the name).
programs=()
for program in magick convert; do
  if version="$("${program}" -version 2>/dev/null)" && [[ "${version}" == *ImageMagick* ]]; then
    programs+=("${program}")
  fi
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "skipped: neither magick nor convert is ImageMagick here"
  exit 77
fi

# Each case: the file name, then how ImageMagick makes it from the sample
# (the options, then the output's format prefix); "patch" makes it from the
# sample itself, its compression field set to BI_BITFIELDS at 24 bits.
cases=(
  "card.png||" "card.jpg||" "card.gif||" "card.tif||" "card.webp||"
  "alpha.bmp|-alpha set|"
  "palette.bmp|-type palette|BMP3:"
  "rle.bmp|-type palette -compress RLE|BMP3:"
  "mono.bmp|-monochrome|BMP3:"
  "rgb565.bmp|-define bmp:subtype=RGB565|"
  "os2.bmp||BMP2:"
  "bitfields.bmp|patch|"
)
# The sample at 50%: 48 x 32 pixels in rows of 144 bytes.
expected_size=4662
made=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name options format <<<"${entry}"
  source="${work}/${name}"
  if [ "${options}" == patch ]; then
    cp "${sample}" "${source}"
    printf '\003\000\000\000' | dd of="${source}" bs=1 seek=30 conv=notrunc status=none
  # shellcheck disable=SC2086  # the options are words
  elif ! "${programs[0]}" "${sample}" ${options} "${format}${source}" 2>/dev/null; then
    echo "${name}: this ImageMagick cannot write it; not checked"
    continue
  fi
  made=$((made + 1))
  status=0
  message="$("${tool}" "${source}" "${work}/refused.bmp" 50 2>&1)" || status=$?
  [ "${status}" -eq 1 ] || { echo "${name}: the tool exited ${status}: ${message}"; exit 1; }
  for program in "${programs[@]}"; do
    # "(ImageMagick 7: magick FILE ... NEW.bmp; ImageMagick 6: ...)".
    hint="$(grep -o "ImageMagick [0-9]*: ${program} FILE [^;)]* NEW[.]bmp" <<<"${message}" || true)"
    [ -n "${hint}" ] || { echo "${name}: no hint for ${program} in: ${message}"; exit 1; }
    read -r -a words <<<"${hint#*: }"
    converted="${work}/new-${program}-${name%.*}.bmp"
    for i in "${!words[@]}"; do
      case "${words[i]}" in
        FILE) words[i]="${source}" ;;
        NEW.bmp) words[i]="${converted}" ;;
      esac
    done
    "${words[@]}" || { echo "${name}: the hint failed: ${hint}"; exit 1; }
    resized="${work}/resized-${program}-${name%.*}.bmp"
    "${tool}" "${converted}" "${resized}" 50 ||
      { echo "${name}: the tool refused what '${hint}' made"; exit 1; }
    size="$(wc -c <"${resized}")"
    [ "${size}" -eq "${expected_size}" ] || { echo "${name}: resized to ${size} bytes"; exit 1; }
    echo "${name}: ${hint}: resized"
  done
done
[ "${made}" -gt 0 ] || { echo "ImageMagick made none of the files"; exit 1; }
rm -rf "${work}"
