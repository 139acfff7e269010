/*
 * Keeps the rules that map an extract's column names to the plug-in's fields. Add parses one rule,
 * and AddFile feeds it the lines of a file. CheckFields must run before the fields are relied on,
 * since it rewrites each one to its known spelling and checks that lists have numbered columns.
 * Match then looks up one column name at a time against the rules in the order they were added.
 */
#include "group_column_map.h"

#include <cstdio>
#include <memory>

#include "platform.h"

namespace kelda_tool {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(const std::string& text, std::size_t at, const std::string& part) {
  // This length check keeps text[at + i] within bounds, and SameIgnoringCase passes 0 for `at`
  // after comparing sizes.
  if (text.size() < at + part.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (Lower(text[at + i]) != Lower(part[i])) return false;
  }
  return true;
}

}  // namespace

std::string Trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithIgnoringCase(a, 0, b);
}

bool ColumnMap::Add(const std::string& text, std::string& error) {
  // The first "=" splits the rule, so a column name may itself contain "=". Without one, both
  // parts stay empty and the next test rejects the text.
  std::size_t equals = text.find('=');
  Rule rule;
  if (equals != std::string::npos) {
    rule.field = Trimmed(text.substr(0, equals));
    rule.column = Trimmed(text.substr(equals + 1));
  }
  if (rule.field.empty() || rule.column.empty()) {
    error = "\"" + text + "\" is not FIELD=COLUMN";
    return false;
  }
  // "DIAG_##" has its run at 5 and the text after it at 7, giving prefix "DIAG_" and an empty
  // suffix. The length of the run is not kept, so it sets no digit count for Match.
  std::size_t hash = rule.column.find('#');
  if (hash != std::string::npos) {
    std::size_t after = rule.column.find_first_not_of('#', hash);
    if (after == std::string::npos) after = rule.column.size();
    if (rule.column.find('#', after) != std::string::npos) {
      error = "\"" + text + "\": only one run of # may stand for the element number";
      return false;
    }
    rule.numbered = true;
    rule.prefix = rule.column.substr(0, hash);
    rule.suffix = rule.column.substr(after);
  }
  rules_.push_back(std::move(rule));
  return true;
}

bool ColumnMap::AddFile(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int c;
  std::uint64_t number = 0;
  bool more = true;
  while (more) {
    c = std::fgetc(file.get());
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // The end of the file also ends a line, so a last rule without a newline is still added.
    more = c != EOF;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 byte-order mark can only lead the first line; left there, it would become part of
    // the field name.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    std::string rule = Trimmed(line);
    line.clear();
    if (rule.empty() || rule[0] == '#') continue;
    std::string why;
    if (!Add(rule, why)) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  // fgetc returns EOF both at the end and on a read error, and only ferror tells them apart.
  if (std::ferror(file.get())) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool ColumnMap::CheckFields(const std::vector<std::string>& knownFields,
                            const std::vector<std::string>& listFields, std::string& error) {
  for (Rule& rule : rules_) {
    const std::string given = rule.field + "=" + rule.column;
    bool known = false;
    for (const std::string& field : knownFields) {
      if (SameIgnoringCase(field, rule.field)) {
        rule.field = field;
        known = true;
        break;
      }
    }
    if (!known) {
      error = "--map " + given + ": " + rule.field + " is not a field that grouping reads";
      return false;
    }
    bool list = false;
    // An exact comparison is enough because rule.field was given its known spelling above;
    // `listFields` must use that same spelling.
    for (const std::string& field : listFields) list = list || field == rule.field;
    if (list && !rule.numbered) {
      error = "--map " + given + ": " + rule.field +
              " is a list; map it to numbered columns, such as " + rule.field + "=" + rule.column +
              "_##";
      return false;
    }
    if (!list && rule.numbered) {
      error = "--map " + given + ": " + rule.field + " is a single field; its column has no #";
      return false;
    }
  }
  return true;
}

// The first rule that fits wins. `number` is written only for a numbered rule, so the caller must
// look at the rule's `numbered` before using it. With "DIAG_##", both "DIAG_7" and "diag_07" give
// 7.
const ColumnMap::Rule* ColumnMap::Match(const std::string& column, std::uint64_t& number) const {
  const std::string name = Trimmed(column);
  for (const Rule& rule : rules_) {
    if (!rule.numbered) {
      if (SameIgnoringCase(name, rule.column)) return &rule;
      continue;
    }
    std::size_t fixed = rule.prefix.size() + rule.suffix.size();
    // The name must be longer than prefix and suffix together, which leaves at least one character
    // for the number and keeps the two from overlapping.
    if (name.size() <= fixed || !StartsWithIgnoringCase(name, 0, rule.prefix) ||
        !StartsWithIgnoringCase(name, name.size() - rule.suffix.size(), rule.suffix)) {
      continue;
    }
    std::size_t digits = name.size() - fixed;
    // Nine digits give at most 999999999, so the sum below cannot overflow.
    if (digits > 9) continue;
    std::uint64_t value = 0;
    bool allDigits = true;
    for (std::size_t i = rule.prefix.size(); i < rule.prefix.size() + digits; ++i) {
      char c = name[i];
      if (c < '0' || c > '9') {
        allDigits = false;
        break;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!allDigits) continue;
    number = value;
    return &rule;
  }
  return nullptr;
}

}  // namespace kelda_tool
