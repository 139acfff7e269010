#include "extract_spell.h"

#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "group_csv_layout.h"
#include "group_input_file.h"
#include "group_pipeline.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

bool IsSpell(const std::string& line, const std::string& spellId) {
  rapidjson::Document document;
  document.Parse(line.c_str());
  if (document.HasParseError() || !document.IsObject()) return false;
  auto spell = document.FindMember("Spell");
  if (spell == document.MemberEnd() || !spell->value.IsObject()) return false;
  auto id = spell->value.FindMember("Id");
  return id != spell->value.MemberEnd() && id->value.IsString() &&
         spellId == std::string(id->value.GetString(), id->value.GetStringLength());
}

}  // namespace

bool SpellRequestFromExtract(const std::string& path, const std::string& spellId,
                             const std::string& mode, std::string& request, std::string& error) {
  InputFile input;
  if (!input.Open(path, error)) return false;
  const bool csv = EndsWithCsv(path);
  std::unique_ptr<SpellSource> source = csv ? MakeCsvSource(input) : MakeJsonLinesSource(input);
  SpellWork work;
  std::vector<InputProblem> problems;
  std::shared_ptr<const CsvLayout> layout;
  std::vector<CsvRow> rows;
  while (source->Next(work, problems)) {
    if (!csv) {
      if (!IsSpell(work.request, spellId)) continue;
      request = mode.empty() ? work.request : WithGroup(work.request, mode);
      return true;
    }
    if (work.rows.empty() || work.layout == nullptr) continue;
    if (work.rows.front()[work.layout->spellIdColumn] != spellId) continue;
    layout = work.layout;
    rows.insert(rows.end(), work.rows.begin(), work.rows.end());
  }
  if (input.failed()) {
    error = input.name() + ": " + input.failure();
    return false;
  }
  if (rows.empty()) {
    error = input.name() + " holds no spell " + spellId;
    if (!problems.empty())
      error += " (and " + std::to_string(problems.size()) +
               " unreadable rows or lines; kelda group lists them)";
    return false;
  }
  request = BuildCsvRequest(*layout, mode.empty() ? "APC" : mode, rows);
  return true;
}

}  // namespace kelda_tool
