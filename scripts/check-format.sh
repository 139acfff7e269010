#!/usr/bin/env bash
# Checks every C and C++ file of the repository against the committed
# .clang-format with Debian 12's clang-format-14 (scripts/install-deps.sh
# installs it); another clang-format version may format differently.
#
#   scripts/check-format.sh         list the files that differ; exit 1 if any
#   scripts/check-format.sh --fix   reformat those files in place
#
# KELDA_CLANG_FORMAT names another clang-format program.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

format=${KELDA_CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check-format.sh: $format not found; scripts/install-deps.sh installs it" >&2
  exit 2
fi

# The files git knows or would add, or every source file of the source
# folders when this is not a git checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=()
  while IFS= read -r -d '' file; do
    [[ -f $file ]] && files+=("$file")
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.h')
else
  mapfile -d '' files < <(find src include tools tests bench fuzz -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) -print0)
fi

# One clang-format per file, on all cores: the files that differ.
mapfile -t differing < <(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 1 sh -c \
  '"$0" --style=file "$1" | cmp -s - "$1" || printf "%s\n" "$1"' "$format" | sort)

if [[ ${#differing[@]} -eq 0 ]]; then
  echo "check-format.sh: ${#files[@]} files follow .clang-format"
  exit 0
fi
if [[ $fix == 1 ]]; then
  "$format" -i --style=file "${differing[@]}"
  echo "check-format.sh: reformatted ${#differing[@]} files:"
  printf '  %s\n' "${differing[@]}"
  exit 0
fi
echo "check-format.sh: ${#differing[@]} of ${#files[@]} files differ from .clang-format:" >&2
printf '  %s\n' "${differing[@]}" >&2
echo "run scripts/check-format.sh --fix, or $format -i FILE" >&2
exit 1
