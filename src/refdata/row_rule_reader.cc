/*
 * Hands a loader its rows until one breaks the field-count rule or the data ends, and keeps the
 * file's report in step. Counting turns on failed_: once Unresolved has set it, NextRow counts
 * further rows as ignored and Skip records nothing. Without a report failed_ stays false, so the
 * loader itself must stop at an unresolved name.
 */
#include "refdata/row_rule_reader.h"

namespace kelda {
namespace {

// A one-field row of blanks and control bytes: a blank line, or filler
// after the last line feed.
bool IsFillerRow(const std::vector<std::string_view>& fields) {
  if (fields.size() != 1) return false;
  for (char c : fields[0]) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing as control
    // bytes.
    if (static_cast<unsigned char>(c) > 0x20) return false;
  }
  return true;
}

}  // namespace

RowRuleReader::RowRuleReader(int32_t minFields, int32_t maxFields, FileReport* report)
    : minFields_(minFields), maxFields_(maxFields), report_(report) {
  if (report_ != nullptr) {
    report_->minFields = minFields;
    report_->maxFields = maxFields;
  }
}

bool RowRuleReader::Open(const std::string& path, const std::string& key,
                         const CsvOptions& options) {
  const bool opened = reader_.Open(path, key, options);
  // EndOfData is provisional: a broken row or an unresolved name overwrites it later.
  if (report_ != nullptr) report_->end = opened ? FileEnd::EndOfData : FileEnd::NotOpened;
  return opened;
}

bool RowRuleReader::NextRow() {
  const int32_t count = reader_.ReadRow();
  if (count == 0) return false;
  if (count >= minFields_ && (maxFields_ < 0 || count <= maxFields_)) {
    if (report_ != nullptr) {
      if (failed_) {
        ++report_->rowsIgnored;
      } else {
        ++report_->rowsRead;
        const std::string_view last = reader_.cells().back();
        if (!last.empty() && last.back() == '\r' && report_->rowsEndingInCarriageReturn++ == 0) {
          report_->firstCarriageReturnLine = reader_.rowLine();
        }
      }
    }
    return true;
  }
  // After an unresolved name the report keeps that stop, so a broken row then just ends the
  // reading.
  if (report_ != nullptr && !failed_) {
    report_->stopLine = reader_.rowLine();
    report_->stopFieldCount = count;
    // A single row with other content, here or further down, makes the end RowRuleBroken.
    bool onlyFiller = IsFillerRow(reader_.cells());
    while (reader_.ReadRow() != 0) {
      ++report_->rowsIgnored;
      onlyFiller = onlyFiller && IsFillerRow(reader_.cells());
    }
    report_->end = onlyFiller ? FileEnd::TrailingFiller : FileEnd::RowRuleBroken;
  }
  return false;
}

void RowRuleReader::Skip(RowSkipReason reason, std::string_view detail) {
  if (report_ == nullptr || failed_) return;
  ++report_->rowsSkipped;
  report_->skipped.push_back(SkippedRow{reader_.rowLine(), reason, std::string(detail)});
}

void RowRuleReader::Unresolved(UnresolvedName::Kind kind, std::string_view name) {
  if (report_ == nullptr) return;
  if (!failed_) {
    // The row that raised the error was not loaded.
    --report_->rowsRead;
    report_->end = FileEnd::ReferenceError;
    report_->stopLine = reader_.rowLine();
    report_->stopFieldCount = static_cast<int32_t>(reader_.cells().size());
  }
  const bool afterError = failed_ && reader_.rowLine() != report_->stopLine;
  report_->unresolved.push_back(
      UnresolvedName{reader_.rowLine(), kind, std::string(name), afterError});
  failed_ = true;
}

}  // namespace kelda
