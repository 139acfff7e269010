#!/bin/bash
# `kelda data build|check|decrypt|diff` on sources that load without a word
# but group wrongly, and on files that are not what their name says.
#   data_tools_test.sh KELDA SAMPLE_SOURCES SAMPLE_DIR WORK_DIR
set -u
kelda=$1 sources=$2 sample=$3 work=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # expected-exit name command...: output in out.txt, errors in err.txt
  local expected=$1 name=$2
  shift 2
  "$@" > out.txt 2> err.txt
  local status=$?
  [ $status -eq "$expected" ] || fail "$name: exit $status, expected $expected: $(cat err.txt)"
}
has() {  # name file text
  grep -qF -- "$3" "$2" || fail "$1: $2 lacks \"$3\": $(head -c 600 "$2")"
}

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
unset KELDA_DATA_KEY

# A source saved as "CSV UTF-8": its first service line loses its NPoC.
cp -r "$sources" bom
{ printf '\xEF\xBB\xBF'; cat "$sources/ServiceLineToNPoC.csv"; } > bom/ServiceLineToNPoC.csv
run 1 "build with a BOM" "$kelda" data build bom bom.out
has "build with a BOM" err.txt "kelda data build: PROBLEM: ServiceLineToNPoC.csv.enc: the text starts with a UTF-8 byte-order mark"
run 1 "check with a BOM" "$kelda" data check bom.out
has "check with a BOM" out.txt "PROBLEM: the text starts with a UTF-8 byte-order mark"
has "check with a BOM" out.txt 'warning: service line "SL01A" comes out of the rules but has no NPoC'

# Windows line ends, and a rank that is not a number.
cp -r "$sources" crlf
sed -i 's/$/\r/' crlf/Lists.csv
run 1 "build with CRLF" "$kelda" data build crlf crlf.out
has "build with CRLF" err.txt "Lists.csv.enc: 217 rows end in a carriage return, from line 1 on"
cp -r "$sources" ninety
sed -i 's/^KELDA_dom,SL01A,90$/KELDA_dom,SL01A,ninety/' ninety/Lists.csv
line=$(grep -n '^KELDA_dom,SL01A,ninety$' ninety/Lists.csv | cut -d: -f1)
run 1 "build with a bad rank" "$kelda" data build ninety ninety.out
has "build with a bad rank" err.txt "Lists.csv.enc: 1 rank that is not an integer (read as -1), the first at line $line: \"ninety\" of SL01A in KELDA_dom"
run 1 "check with a bad rank" "$kelda" data check --json ninety.out
has "check with a bad rank" out.txt '"ok":false'

# A missing source: the system's reason, and no folder left behind.
cp -r "$sources" partial
rm partial/RuleDefs.csv
run 2 "build without RuleDefs.csv" "$kelda" data build partial partial.out
has "build without RuleDefs.csv" err.txt "cannot read partial/RuleDefs.csv: No such file or directory; nothing written"
[ ! -e partial.out ] || fail "build without RuleDefs.csv left partial.out behind"
run 0 "build of the sample" "$kelda" data build "$sources" sample.out
has "build of the sample" out.txt "Checked: CS_Prepare would succeed and every file was read to its end; 2 warnings"

# Deciphering with a wrong key, a plain file, or a file under another's name:
# exit 1, nothing on standard output.
run 1 "decrypt with a wrong key" env KELDA_DATA_KEY=Wrong_key_000009 "$kelda" data decrypt \
  "$sample/Lists.csv.enc" -
[ ! -s out.txt ] || fail "decrypt with a wrong key wrote $(wc -c < out.txt) bytes"
has "decrypt with a wrong key" err.txt "does not decipher into text with the environment variable KELDA_DATA_KEY"
run 1 "decrypt of a plain file" "$kelda" data decrypt "$sources/Lists.csv" -
[ ! -s out.txt ] || fail "decrypt of a plain file wrote $(wc -c < out.txt) bytes"
cp "$sample/Lists.csv.enc" RuleDefs.csv.enc
run 1 "decrypt of a renamed file" "$kelda" data decrypt RuleDefs.csv.enc RuleDefs.csv
has "decrypt of a renamed file" err.txt "its first row has 3 fields, and rows of RuleDefs.csv.enc must have exactly 7 fields"
[ ! -e RuleDefs.csv ] || fail "decrypt of a renamed file wrote RuleDefs.csv"

# What changed between two releases; the same release, enciphered or not.
cp -r "$sources" next
sed -i 's/^KELDA_dom,SL04C,50$/KELDA_dom,SL04C,55/' next/Lists.csv
sed -i '/^CardiacDiag,I480,$/d' next/Lists.csv
run 1 "diff of two releases" "$kelda" data diff "$sample" next
has "diff of two releases" out.txt '  ~ "CardiacDiag": 1 code removed: I480'
has "diff of two releases" out.txt '  ~ "KELDA_dom": 1 rank changed: SL04C 50 -> 55'
has "diff of two releases" out.txt "2 differences"
run 0 "diff of one release" "$kelda" data diff "$sample" "$sources"
has "diff of one release" out.txt "0 differences"
run 2 "diff of a folder without a release" "$kelda" data diff "$sample" "$work"

[ $failures -eq 0 ] || exit 1
echo "all passed"
