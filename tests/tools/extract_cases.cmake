# Extracts as they come, each problem of the input side once: the real
# `kelda` on the sample data, run in inputs/ on the files of inputs/extracts/
# (and a few made here). Included by CMakeLists.txt where `real` and
# `kelda_cli_sample_dir` are set.
set(sample --data ${kelda_cli_sample_dir})

# The rows of one spell apart (S2, S1, S2): found before anything is grouped
# in a file; from a pipe the later rows are reported and not grouped; --sort
# groups S2 as one spell.
kelda_cli_case(extract_spell_apart_in_a_file ${real} ARGS group ${sample} extracts/interleaved.csv)
file(WRITE ${tools_out}/apart-earlier.csv "an earlier result\n")
file(WRITE ${tools_out}/apart-earlier.json "an earlier summary\n")
kelda_cli_case(extract_spell_apart_keeps_an_earlier_result ${real}
  ARGS group ${sample} -o ${tools_out}/apart-earlier.csv --summary ${tools_out}/apart-earlier.json
       --rejects ${tools_out}/apart.rejects extracts/interleaved.csv
  FILES ${tools_out}/apart-earlier.csv=${tools_golden}/extract_spell_apart_keeps_an_earlier_result.kept
        ${tools_out}/apart-earlier.json=${tools_golden}/extract_spell_apart_keeps_an_earlier_result.summary
        ${tools_out}/apart.rejects=${tools_golden}/extract_spell_apart_keeps_an_earlier_result.rejects)
kelda_cli_case(extract_spell_apart_from_a_pipe ${real} ARGS group ${sample} --mode APC -
  STDIN ${tools_inputs}/extracts/interleaved.csv)
kelda_cli_case(extract_spell_apart_sorted ${real}
  ARGS group ${sample} --sort --temp-dir ${tools_out} extracts/interleaved.csv)

# An empty first diagnosis before a filled one: the same answer as CSV and
# as JSON lines ("Diagnosis is blank").
kelda_cli_case(extract_diagnosis_gap_csv ${real} ARGS group ${sample} -q extracts/diagnosis_gap.csv)
kelda_cli_case(extract_diagnosis_gap_jsonl ${real}
  ARGS group ${sample} -q extracts/diagnosis_gap.jsonl)

# Header names: loosely matched ones said once, unread ones named, required
# fields without a column counted, --strict-header refusing, an extract's own
# names mapped by --map or --columns (also gzipped).
kelda_cli_case(extract_loose_header ${real} ARGS group ${sample} extracts/loose_header.csv)
kelda_cli_case(extract_missing_columns ${real}
  ARGS group ${sample} --mode APC extracts/missing_columns.csv)
kelda_cli_case(extract_missing_columns_strict ${real}
  ARGS group ${sample} --mode APC --strict-header extracts/missing_columns.csv)
kelda_cli_case(extract_own_names_mapped ${real}
  ARGS group ${sample} --map SpellId=SPELL_NO --map Id=EPISODE --map PROCODET=PROVIDER
       --map Age=AGE_YRS --map SEX=GENDER --map CLASSPAT=PATCLASS --map ADMIMETH=ADMMETHOD
       --map MAINSPEF=MAINSPEC --map TRETSPEF=TREATSPEC --map "Diagnosis=DIAG_##"
       --map "Procedure=OPER_##" extracts/own_names.csv)
file(ARCHIVE_CREATE OUTPUT ${tools_out}/own_names.csv.gz
  PATHS ${tools_inputs}/extracts/own_names.csv FORMAT raw COMPRESSION GZip)
kelda_cli_case(extract_own_names_gzip_columns_file ${real}
  ARGS group ${sample} -q --columns extracts/own_names.columns ${tools_out}/own_names.csv.gz)

# The mode told from the header, or refused when the header does not tell.
kelda_cli_case(extract_mode_from_header ${real} ARGS group ${sample} -q consultations.csv)
kelda_cli_case(extract_mode_not_told ${real} ARGS group ${sample} extracts/both_modes.csv)

# JSON numbers and single strings: named once per field; --coerce converts
# them, and refuses what it cannot convert.
kelda_cli_case(extract_json_numbers ${real} ARGS group ${sample} extracts/numbers.jsonl)
kelda_cli_case(extract_json_numbers_coerced ${real}
  ARGS group ${sample} --coerce extracts/numbers.jsonl)
kelda_cli_case(extract_json_numbers_refused ${real}
  ARGS group ${sample} -q --coerce extracts/numbers_refused.jsonl)

# Dialects: semicolons and tabs sniffed from the header, UTF-16 refused with
# the conversion command.
kelda_cli_case(extract_semicolons ${real} ARGS group ${sample} -q extracts/semicolons.csv)
kelda_cli_case(extract_tabs ${real} ARGS group ${sample} -q extracts/tabs.tsv)
kelda_cli_case(extract_utf16 ${real} ARGS group ${sample} --mode APC extracts/utf16.csv)

# Why a line is not a grouping request; a CSV read as JSON lines given up
# after 100 lines.
kelda_cli_case(extract_reasons ${real} ARGS group ${sample} -q extracts/reasons.jsonl)
kelda_cli_case(extract_one_array ${real} ARGS group ${sample} -q extracts/one_array.json)
set(extract_rows "SpellId,Id,Age\n")
foreach(i RANGE 1 150)
  string(APPEND extract_rows "S${i},E${i},45\n")
endforeach()
file(WRITE ${tools_out}/extract_rows.csv "${extract_rows}")
kelda_cli_case(extract_csv_read_as_jsonl ${real}
  ARGS group ${sample} -q --format jsonl -o /dev/null ${tools_out}/extract_rows.csv)

# Bounds: a line over --max-line-bytes skipped, a quote that never closes
# costing its line, rows without a SpellId rejected.
kelda_cli_case(extract_long_line ${real}
  ARGS group ${sample} -q --max-line-bytes 300 extracts/long_line.jsonl)
kelda_cli_case(extract_unclosed_quote ${real} ARGS group ${sample} -q extracts/unclosed_quote.csv)
kelda_cli_case(extract_empty_spell_ids ${real}
  ARGS group ${sample} -q extracts/empty_spell_ids.csv)

# --normalise: trimmed, upper-cased, dots out, every rewrite counted.
kelda_cli_case(extract_normalised ${real} ARGS group ${sample} --normalise extracts/untidy.csv)
