// A CSV extract and JSON lines give the same answer for the same episode:
// every example request, and requests with empty list positions, is written
// as CSV (lists as numbered columns), read back through `kelda group`'s CSV
// side, and both requests go to the real plug-in on the sample data.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "group_csv_layout.h"
#include "group_input_plan.h"
#include "group_plugin_host.h"
#include "group_run_inputs.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

std::string Quoted(const std::string& cell) {
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// One row per episode: a column per single field, NAME_1 ... NAME_n for a
// list of at most n codes, the spell's Id under SpellId.
std::string AsCsv(const rapidjson::Value& spell) {
  std::vector<std::string> columns{"SpellId"};
  std::vector<std::pair<std::string, rapidjson::SizeType>> lists;
  const auto& episodes = spell["Episodes"];
  for (const auto& episode : episodes.GetArray()) {
    for (const auto& member : episode.GetObject()) {
      std::string name = member.name.GetString();
      if (member.value.IsArray()) {
        auto known = std::find_if(lists.begin(), lists.end(),
                                  [&](const auto& list) { return list.first == name; });
        if (known == lists.end()) {
          lists.emplace_back(name, member.value.Size());
        } else {
          known->second = std::max(known->second, member.value.Size());
        }
      } else if (name != "SpellId" &&
                 std::find(columns.begin(), columns.end(), name) == columns.end()) {
        columns.push_back(name);
      }
    }
  }
  std::string csv;
  for (const std::string& column : columns) csv += (csv.empty() ? "" : ",") + column;
  for (const auto& list : lists) {
    for (rapidjson::SizeType i = 1; i <= list.second; ++i) {
      csv += "," + list.first + "_" + std::to_string(i);
    }
  }
  csv += "\n";
  for (const auto& episode : episodes.GetArray()) {
    std::string row = Quoted(spell["Id"].GetString());
    for (std::size_t i = 1; i < columns.size(); ++i) {
      auto found = episode.FindMember(columns[i].c_str());
      row += "," + Quoted(found != episode.MemberEnd() ? found->value.GetString() : "");
    }
    for (const auto& list : lists) {
      auto found = episode.FindMember(list.first.c_str());
      for (rapidjson::SizeType i = 0; i < list.second; ++i) {
        bool has = found != episode.MemberEnd() && i < found->value.Size();
        row += "," + Quoted(has ? found->value[i].GetString() : "");
      }
    }
    csv += row + "\n";
  }
  return csv;
}

// The request `kelda group` builds from the CSV.
std::string CsvRequest(const std::string& csv, const std::string& mode) {
  std::string path = ::testing::TempDir() + "agreement.csv";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  std::fwrite(csv.data(), 1, csv.size(), file);
  std::fclose(file);
  RunInputs inputs({path});
  InputPlan plan;
  std::vector<InputProblem> problems;
  EXPECT_TRUE(MakeInputPlan(inputs, mode, "csv", GroupInputOptions(), SchemaText(), plan, problems,
                            nullptr));
  EXPECT_TRUE(problems.empty()) << problems.front().Message();
  auto source = MakeCsvSource(inputs, plan);
  SpellWork work;
  InputNotes notes;
  EXPECT_EQ(source->Next(work, problems, notes), SourceStatus::Spell);
  SpellWork none;
  EXPECT_EQ(source->Next(none, problems, notes), SourceStatus::End);
  return BuildCsvRequest(plan.group, work.csvRows);
}

std::string Answer(const std::string& request) {
  std::vector<char> buffer;
  std::size_t length = GroupRequest(request.c_str(), buffer);
  return std::string(buffer.data(), length);
}

std::vector<std::string> Requests() {
  std::vector<std::string> requests;
  std::ifstream examples(KELDA_EXAMPLES_DIR "/spells.jsonl");
  for (std::string line; std::getline(examples, line);) requests.push_back(line);
  const std::string apc =
      R"({"Group":"APC","Spell":{"Id":"G1","Episodes":[{"Id":"E1","SpellId":"G1",)"
      R"("PROCODET":"RXX01","Age":"45","SEX":"1","CLASSPAT":"1","ADMIMETH":"11",)"
      R"("MAINSPEF":"100","TRETSPEF":"100",)";
  // An empty first diagnosis, before a filled one: "Diagnosis is blank".
  requests.push_back(apc + R"("Diagnosis":["","I219"],"Procedure":["K401"]}]}})");
  // An empty position moves the "Index" of the invalid code after it.
  requests.push_back(apc + R"("Diagnosis":["I219","","XXXX"],"Procedure":["K401"]}]}})");
  requests.push_back(apc + R"("Diagnosis":["I219","XXXX"],"Procedure":["K401"]}]}})");
  // A trigger position and the codes after it.
  requests.push_back(apc + R"("GateTriggerField":"Procedure","GateTriggerPos":"0",)"
                           R"("Diagnosis":["T840"],"Procedure":["W381","","Z843"]}]}})");
  // An empty single field, and a list whose cells are all empty.
  requests.push_back(
      R"({"Group":"NAC","Spell":{"Id":"G2","Episodes":[{"Id":"E1","SpellId":"G2",)"
      R"("PROCODET":"RXX01","Age":"","SEX":"2","ATTENDED":"5","REFSOURC":"05","MAINSPEF":"320",)"
      R"("TRETSPEF":"320","Diagnosis":["I480"],"Procedure":[]},)"
      R"({"Id":"E2","SpellId":"G2","PROCODET":"RXX01","Age":"52","SEX":"2","ATTENDED":"5",)"
      R"("REFSOURC":"05","MAINSPEF":"320","TRETSPEF":"320","Diagnosis":["I480"],)"
      R"("Procedure":["K401"]}]}})");
  return requests;
}

TEST(CsvAndJsonLines, GiveTheSameAnswerForTheSameEpisodes) {
  ASSERT_TRUE(PreparePlugin(KELDA_SAMPLE_DATA_DIR));
  std::vector<std::string> requests = Requests();
  ASSERT_GT(requests.size(), 4u);
  std::vector<std::string> answers;
  for (const std::string& line : requests) {
    SCOPED_TRACE(line);
    rapidjson::Document request;
    request.Parse(line.c_str());
    ASSERT_FALSE(request.HasParseError());
    // A CSV extract cannot ask for extra items.
    request.RemoveMember("ExtraEpisodeItems");
    request.RemoveMember("ExtraSpellItems");
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    request.Accept(writer);
    std::string csv = AsCsv(request["Spell"]);
    std::string answer = Answer(text.GetString());
    EXPECT_EQ(Answer(CsvRequest(csv, request["Group"].GetString())), answer) << csv;
    answers.push_back(answer);
  }
  // The empty positions change the answers, so each case tells.
  EXPECT_NE(answers[answers.size() - 4], answers[answers.size() - 3]);
  EXPECT_NE(answers[answers.size() - 5].find("\"Field\":\"Diagnosis\",\"Message\":\"is blank\""),
            std::string::npos);
}

}  // namespace
}  // namespace kelda_tool
