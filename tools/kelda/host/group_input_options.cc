/*
 * Binds the command-line options for reading inputs to the members of an options struct, and holds
 * the help text that explains them. CLI11 keeps references to those members and writes to them
 * when the command line is parsed, so the struct must outlive the parse; an option that is not
 * given leaves its member's initial value. The checks here look at one value at a time. Rules
 * across options, such as --sort being refused for JSON lines, are applied later by MakeInputPlan.
 */
#include "group_input_options.h"

namespace kelda_tool {

// Line breaks and indentation inside the raw string are part of the text. The extern declaration
// in the header gives this const object external linkage, so the include has to stay.
const char* const kGroupInputHelp = R"(Values:
  The plug-in reads every field as a JSON string, and list fields
  ("Diagnosis", "Procedure", ...) as arrays of strings; it ignores any other
  value. kelda group says, once per field, where a JSON-lines request holds a
  number, a boolean or a string where a list is expected, and --coerce
  converts: an integral number becomes its digits (45.0 becomes "45"); other
  numbers, booleans and numbers in fields with leading zeros (REFSOURC "05")
  are refused as input problems; null leaves the member out; a single string
  where a list is expected becomes a one-element list.

CSV headers:
  Columns are matched to the fields of the mode's schema ignoring case and
  surrounding spaces; NAME_N is element N of the list NAME. kelda group says
  which columns the plug-in does not read (they are sent as they are) and
  which of the mode's fields have no column; a required field with no column
  is an input problem. Without --mode the mode is told from the header (NAC's
  own fields ATTENDED, REFSOURC; APC's CLASSPAT, ADMIMETH). An extract with
  its own column names needs no script:
    kelda group --data DIR --map SpellId=SPELL_NO --map SEX=GENDER
      --map Diagnosis=DIAG_## --map Procedure=OPER_## extract.csv
  (one command line; --columns FILE reads such rules from a file).
  The rows of one spell must be next to each other: a SpellId that comes back
  after its spell has ended is an input problem, found before anything is
  grouped for regular files. --sort orders the rows first.)";

void AddGroupInputOptions(CLI::App& group, GroupInputOptions& options) {
  group.add_flag("--sort", options.sort,
                 "Order the CSV rows of all inputs by SpellId before grouping, keeping the "
                 "order of each spell's rows (temporary files of about the input size), "
                 "e.g. --sort --temp-dir /var/tmp");
  group
      .add_option("--temp-dir", options.temporaryFolder,
                  "Folder for temporary files (default: TMPDIR, else the system's), "
                  "e.g. --temp-dir /var/tmp")
      ->type_name("DIR");
  // The delimiter splits EPISTART,EPIEND into two names. Without allow_extra_args(false) a vector
  // option would go on to take the arguments after it, such as the name of an input file.
  group
      .add_option("--order-by", options.orderBy,
                  "Order the episodes of each spell by these CSV columns (integers by value, "
                  "other text byte by byte), e.g. --order-by EPIORDER or "
                  "--order-by EPISTART,EPIEND")
      ->type_name("COLUMN[,COLUMN]")
      ->delimiter(',')
      ->allow_extra_args(false);
  // Takes one rule for each --map, repeated as needed; the text is stored unparsed and
  // ColumnMap::Add judges it later.
  group
      .add_option("--map", options.maps,
                  "Read FIELD from the CSV column COLUMN; a run of # stands for the element "
                  "number, e.g. --map SEX=GENDER --map Diagnosis=DIAG_##")
      ->type_name("FIELD=COLUMN")
      ->allow_extra_args(false);
  group
      .add_option("--columns", options.columnsFile,
                  "Read --map rules from FILE, one FIELD=COLUMN a line, e.g. "
                  "--columns extract-columns.txt")
      ->type_name("FILE");
  group.add_flag("--strict-header", options.strictHeader,
                 "Exit 2 when a CSV header lacks a field the mode requires or gives one field "
                 "two columns, e.g. --strict-header");
  // The empty description keeps the list of accepted values, a raw tab among them, out of the help
  // text.
  group
      .add_option("--delimiter", options.delimiter,
                  "CSV cell delimiter: , ; tab or | (default: \",\", or \";\" or tab when the "
                  "header is one cell holding one), e.g. --delimiter ';'")
      ->type_name("D")
      ->check(CLI::IsMember({",", ";", "tab", "\t", "|"}).description(""));
  group.add_flag("--coerce", options.coerce,
                 "Convert JSON numbers and single strings in JSON lines by the rules under "
                 "Values below, e.g. --coerce");
  group.add_flag("--normalise", options.normalise,
                 "Trim values, upper-case the fields the schema marks \"uppercase\", take the "
                 "dots out of diagnosis and procedure codes (I21.9 becomes I219), e.g. "
                 "--normalise");
  // The transform runs before the check, so 16MiB is 16777216 by the time the range is tested. The
  // top of the range, 1 GiB, also leaves room for the extra byte LookAtHeader adds to this limit.
  group
      .add_option("--max-line-bytes", options.maxLineBytes,
                  "Longest JSON line or CSV record read (default 64MiB); a longer one is "
                  "reported and skipped, e.g. --max-line-bytes 16MiB")
      ->type_name("SIZE")
      ->transform(CLI::AsSizeValue(false).description(""))
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30).description(""));
  // An empty group name hides the option from the help. It has no range check, so zero gets
  // through and MakeInputPlan raises it to 1.
  group.add_option("--sort-run-bytes", options.sortRunBytes)
      ->transform(CLI::AsSizeValue(false))
      ->group("");
}

}  // namespace kelda_tool
