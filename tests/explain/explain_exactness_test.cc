// The response `kelda explain` prints comes from the plug-in's own code with
// a trace; it must equal the answer without one (the plug-in's pruned
// matching), and --why-not must agree with what the rules produced. Random
// rule sets and requests from the matcher's generator.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "explain_report.h"
#include "explained_request.h"
#include "matching/random_rule_set.h"
#include "plugin/request_answer.h"

namespace kelda::testing {
namespace {

using kelda_tool::ExplainRequest;
using kelda_tool::WhyNot;

// The tables a mode needs besides its rules, with ranks and mappings that
// leave some service lines unranked and unmapped.
void AddModeTables(RandomRules& random) {
  ReferenceData& data = random.data();
  data.ruleSets["APC"]["Default"] = random.ruleSet();
  data.ruleSets["NAC"]["Default"] = random.ruleSet();
  // X and Y share rank 5, so a request with both exercises the tie, while D at 9 outranks them.
  data.codeLists["ProcHier"] = {{"X", 5}, {"Y", 5}, {"D", 9}, {"S2", -1}};
  CodeList& episodeRanks = data.codeLists["KELDA_dom"];
  CodeList& spellRanks = data.codeLists["KELDA_dom_sp"];
  for (const char* line : RandomRules::kServiceLines) {
    // Episode and spell ranks are drawn separately, so a service line may be ranked in one table
    // and not in the other. The small range lets ranks tie.
    if (random.Chance(75)) episodeRanks[line] = random.Below(3);
    if (random.Chance(75)) spellRanks[line] = random.Below(3);
  }
  // Keys starting with NCB serve NAC, whose service lines carry that prefix when they are looked
  // up; the plain keys serve APC.
  data.npocByServiceLine = {{"SL0", "A"}, {"SL2", "C"}, {"NCBSL1", "N"}};
  data.outputCodeByServiceLine = {{"SL1", "O1"}, {"NCBSL2", "N2"}};
}

std::string Json(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

// Builds one request by copying generated episodes into JSON. Each draw advances the same
// generator, so adding or reordering draws changes every later request of a seed, and a seed noted
// from an earlier failure no longer reproduces it.
std::string Request(RandomRules& random, const std::string& group, size_t episodes) {
  rapidjson::Document request(rapidjson::kObjectType);
  auto& a = request.GetAllocator();
  rapidjson::Value spell(rapidjson::kObjectType);
  // The two omissions act differently: a missing spell Id can add errors to APC episodes but still
  // lets them group, while a missing PROCODET fails validation and keeps the episode from the
  // rules.
  if (random.Chance(90)) spell.AddMember("Id", "S1", a);
  rapidjson::Value list(rapidjson::kArrayType);
  for (size_t i = 0; i < episodes; ++i) {
    const FieldRecord record = random.Episode();
    rapidjson::Value episode(rapidjson::kObjectType);
    // Passing the allocator copies the text. The temporary string is gone after this statement,
    // whereas the document is written out only at the end.
    episode.AddMember("Id", rapidjson::Value(("E" + std::to_string(i)).c_str(), a), a);
    if (random.Chance(90)) episode.AddMember("PROCODET", "P", a);
    for (const auto& field : record.AllValues()) {
      episode.AddMember(rapidjson::Value(field.first.c_str(), a),
                        rapidjson::Value(field.second.c_str(), a), a);
    }
    for (const auto& field : record.AllLists()) {
      rapidjson::Value values(rapidjson::kArrayType);
      for (const kelda::FieldValue& v : field.second)
        values.PushBack(rapidjson::Value(v.c_str(), a), a);
      // AddMember moves the array into the episode and leaves `values` null, so each list field
      // needs a fresh one.
      episode.AddMember(rapidjson::Value(field.first.c_str(), a), values, a);
    }
    list.PushBack(episode, a);
  }
  spell.AddMember("Episodes", list, a);
  request.AddMember("Group", rapidjson::Value(group.c_str(), a), a);
  request.AddMember("Spell", spell, a);
  // The response then shows what matching did to the trigger fields and "DGVP".
  rapidjson::Value extra(rapidjson::kArrayType);
  for (const char* item : {"DGVP", "GateTriggerField", "GateTriggerPos", "ServiceLine"}) {
    extra.PushBack(rapidjson::StringRef(item), a);
  }
  request.AddMember("ExtraEpisodeItems", extra, a);
  return Json(request);
}

std::string Untraced(const PreparedRelease& release, const std::string& request) {
  // The vector starts zero-filled, so the text returned below ends at the first NUL and is empty
  // if nothing was written.
  std::vector<char> buffer(1 << 20);
  AnswerRequest(release, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()),
                nullptr);
  return buffer.data();
}

// How often `code` (or its output code) appears among the strings of `values`.
size_t Occurrences(const rapidjson::Value* values, const std::string& code,
                   const ReferenceData& data) {
  // A missing list counts as zero, so a request without "ServiceLine" can be compared directly
  // with a response that has one.
  if (values == nullptr || !values->IsArray()) return 0;
  auto mapped = data.outputCodeByServiceLine.find(code);
  size_t count = 0;
  for (const auto& value : values->GetArray()) {
    if (!value.IsString()) continue;
    const std::string text = value.GetString();
    // The response may show a service line under its output code, so both spellings count: for
    // SL1, the list ["SL1", "O1", "SL2"] gives 2.
    if (text == code || (mapped != data.outputCodeByServiceLine.end() && text == mapped->second)) {
      ++count;
    }
  }
  return count;
}

// Null covers both an absent member and a value that is no object, so callers test one result.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// Whether the rules added `code` to some episode, read off the request and
// the untraced response (the lists only grow), and whether it was an
// episode's dominant service line.
void Expected(const std::string& mode, const std::string& request, const std::string& response,
              const std::string& code, const ReferenceData& data, bool& produced, bool& dominant) {
  rapidjson::Document in, out;
  in.Parse(request.c_str());
  out.Parse(response.c_str());
  produced = dominant = false;
  // Request writes "Spell" every time, which is why the inner result is dereferenced without a
  // test.
  const rapidjson::Value* inEpisodes = Member(*Member(in, "Spell"), "Episodes");
  const rapidjson::Value* outEpisodes = Member(out, "Episodes");
  // A response without episodes leaves both results false, as set above.
  if (outEpisodes == nullptr) return;
  const std::string nacCode = "NCB" + code;
  auto nacMapped = data.outputCodeByServiceLine.find(nacCode);
  for (rapidjson::SizeType i = 0; i < outEpisodes->Size(); ++i) {
    const rapidjson::Value& episode = (*outEpisodes)[i];
    // Counts are compared, not presence, because the request may already list the code. One SL1
    // before and two after means a rule added it; one before and one after means none did.
    // Episodes are paired by index.
    if (mode == "APC" && Occurrences(Member(episode, "ServiceLine"), code, data) >
                             Occurrences(Member((*inEpisodes)[i], "ServiceLine"), code, data)) {
      produced = true;
    }
    const rapidjson::Value* chosen = Member(episode, "DominantServiceLine");
    if (chosen == nullptr || !chosen->IsString()) continue;
    const std::string text = chosen->GetString();
    if (mode == "APC") {
      // The single string is wrapped in an array so that Occurrences applies the same two
      // spellings. StringRef does not copy, so `text` must outlive `wrapped`.
      rapidjson::Document wrapped(rapidjson::kArrayType);
      wrapped.PushBack(rapidjson::StringRef(text.c_str()), wrapped.GetAllocator());
      dominant = dominant || Occurrences(&wrapped, code, data) > 0;
    } else {
      // NAC answers with the prefixed code or its mapping: for SL2 that is NCBSL2 or N2, never
      // plain SL2 or the APC mapping.
      dominant = dominant || text == nacCode ||
                 (nacMapped != data.outputCodeByServiceLine.end() && text == nacMapped->second);
    }
  }
}

// Runs 20 requests on each of 120 generated rule sets, 2400 in all. Each is answered with and
// without a trace, and the two texts must be identical; then the verdict on each service line is
// checked against what Expected reads from the untraced answer.
TEST(ExplainExactness, TracedResponseEqualsPluginAnswerAndWhyNotAgrees) {
  size_t cases = 0, compared = 0, produced = 0;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    RandomRules random(seed);
    AddModeTables(random);
    PreparedRelease release;
    // The release is assembled by hand from generated tables instead of a data folder, so the test
    // itself must register and prepare both modes and then set dataLoaded.
    release.RegisterModes();
    ASSERT_TRUE(release.apcMode.Prepare(random.data()));
    ASSERT_TRUE(release.nacMode.Prepare(random.data()));
    release.dataLoaded = true;
    for (int i = 0; i < 20; ++i) {
      const std::string mode = random.Chance(50) ? "APC" : "NAC";
      const std::string request = Request(random, mode, static_cast<size_t>(random.Below(3)) + 1);
      const std::string expected = Untraced(release, request);
      const auto explained = ExplainRequest(release, random.data(), request);
      ASSERT_EQ(explained.response, expected) << "seed " << seed << " request " << request;
      ++cases;
      const auto& episodes = explained.trace->episodes();
      // Verdicts are compared only if the rules ran on every episode that passed validation. A
      // request whose matching stopped early has no full outcome to agree with; its response was
      // still compared above.
      const bool finished = std::all_of(episodes.begin(), episodes.end(),
                                        [](const auto& e) { return !e.passed || e.rulesRan; });
      if (!finished) continue;
      for (const char* code : RandomRules::kServiceLines) {
        bool wasProduced = false, wasDominant = false;
        Expected(mode, request, expected, code, random.data(), wasProduced, wasDominant);
        const kelda_tool::WhyNotVerdict verdict = WhyNot(*explained.trace, code);
        // A NAC response is read only for its dominant line, so Expected leaves wasProduced false
        // there and comparing it would fail wrongly.
        if (mode == "APC") {
          EXPECT_EQ(verdict.produced, wasProduced) << code << " " << request;
        }
        EXPECT_EQ(verdict.dominant, wasDominant) << code << " " << request << "\n" << expected;
        ++compared;
        if (wasProduced) ++produced;
      }
    }
  }
  // The generator must reach the interesting paths, or the comparison proves little.
  EXPECT_GT(compared, cases);
  // More than one comparison in twenty must concern a produced code: 10000 comparisons need at
  // least 501. Only APC requests can add to this count.
  EXPECT_GT(produced, compared / 20);
}

}  // namespace
}  // namespace kelda::testing
