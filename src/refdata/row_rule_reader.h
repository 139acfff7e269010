#ifndef KELDA_REFDATA_ROW_RULE_READER_H_
#define KELDA_REFDATA_ROW_RULE_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/deciphered_csv.h"
#include "refdata/load_report.h"

namespace kelda {

// The loop every loader shares: rows are delivered while their field count
// meets the file's row rule, and reading ends silently at the first row that
// breaks it or at the end of the data.
//
// `report` may be null (the plug-in's case), and then nothing is recorded.
// When given, it must outlive the reader; it learns how reading ended, and
// after a broken row the reader reads on to tell filler from lost rows.
class RowRuleReader {
 public:
  // `maxFields` -1 means no upper limit.
  RowRuleReader(int32_t minFields, int32_t maxFields, FileReport* report);

  bool Open(const std::string& path, const std::string& key, const CsvOptions& options);

  // Reads the next row; false once a row breaks the rule or the data ends.
  bool NextRow();

  // The cells of the row, viewed in the deciphered file: valid until the
  // reader is destroyed.
  const std::vector<std::string_view>& fields() const { return reader_.cells(); }
  uint32_t line() const { return reader_.rowLine(); }

  // Records that the current row added nothing.
  void Skip(RowSkipReason reason, std::string_view detail = std::string_view());

  // Records a name that does not resolve. The first one ends the load: call
  // it and stop, or, with a report, keep calling NextRow to collect the rest.
  void Unresolved(UnresolvedName::Kind kind, std::string_view name);

  bool reporting() const { return report_ != nullptr; }

 private:
  DecipheredCsv reader_;
  const int32_t minFields_;
  const int32_t maxFields_;
  FileReport* const report_;
  bool failed_ = false;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_ROW_RULE_READER_H_
