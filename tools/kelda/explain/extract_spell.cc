/*
 * Finds one spell in a CSV or JSON-lines extract and returns it as the request text that can be
 * grouped. The input is planned twice, first to learn its format and then for the real read, after
 * which a source delivers spells one at a time until the id matches. CSV rows are built into a
 * request, while a JSON line is used nearly as it stands.
 */
#include "extract_spell.h"

#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "group_csv_layout.h"
#include "group_input_notes.h"
#include "group_input_options.h"
#include "group_input_plan.h"
#include "group_pipeline.h"
#include "group_run_inputs.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

// A line that does not parse, or whose Id is not a string, is simply no match, so the search goes
// on.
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
                             const std::string& mode, const std::string& schemaText,
                             std::string& request, std::string& error) {
  GroupInputOptions options;
  std::vector<InputProblem> problems;
  // The format first, quietly; then the plan of the run. A CSV extract is
  // read sorted by SpellId, as `kelda group --sort` reads it, so a spell's
  // rows come together wherever they stand in the file.
  {
    RunInputs probe({path});
    InputPlan plan;
    // A failed probe leaves sort false; the second planning call then meets the failure and
    // reports it to stderr.
    options.sort = MakeInputPlan(probe, mode, "", options, schemaText, plan, problems, nullptr) &&
                   plan.format == InputFormat::Csv;
    // Keeps the probe's problems out of the count in the final error.
    problems.clear();
  }
  const bool csv = options.sort;
  RunInputs inputs({path});
  InputPlan plan;
  if (!MakeInputPlan(inputs, mode, "", options, schemaText, plan, problems, stderr)) {
    error = "cannot read the spells of " + inputs.name(0);
    return false;
  }
  std::unique_ptr<SpellSource> source =
      csv ? MakeCsvSource(inputs, plan) : MakeJsonLinesSource(inputs, plan);
  SpellWork work;
  InputNotes notes;
  for (;;) {
    const SourceStatus status = source->Next(work, problems, notes);
    if (status == SourceStatus::End) break;
    // A pause delivers no spell but does not end the input.
    if (status == SourceStatus::Pause) continue;
    if (csv) {
      // The first row's id stands for the whole group of rows.
      if (work.csvRows.empty() || work.csvRows.front().SpellId() != spellId) continue;
      request = BuildCsvRequest(plan.group, work.csvRows, plan.normaliser.get(), &notes);
      return true;
    }
    if (!IsSpell(work.request, spellId)) continue;
    // The plan's group is put in only when there is one.
    request = plan.group.empty() ? work.request : WithGroup(work.request, plan.group);
    return true;
  }
  error = inputs.name(0) + " holds no spell " + spellId;
  if (!problems.empty()) {
    error += " (" + std::to_string(problems.size()) +
             " rows or lines could not be read; kelda group lists them)";
  }
  return false;
}

}  // namespace kelda_tool
