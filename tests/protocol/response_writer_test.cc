/*
 * Checks the JSON that WriteField and WriteResponseMembers produce from hand-built records,
 * without any grouping. Respond and WriteOne open the outer object, let the function add its
 * members and close the object again, since neither function writes the braces itself. The
 * expected texts are compared whole, so the order of members and the absence of a member are
 * tested too.
 */
#include "protocol/response_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda {
namespace {

std::string Respond(const Spell& spell, const Request& request, const OutputFields* grouped) {
  std::string buffer(1 << 16, '\0');
  FixedBufferStream stream(&buffer[0], static_cast<uint32_t>(buffer.size()));
  JsonWriter writer(stream);
  writer.StartObject();
  WriteResponseMembers(spell, request, grouped, writer);
  writer.EndObject();
  // The copy ends at the first NUL, which leaves the unused rest of the buffer out of the
  // comparison.
  return std::string(buffer.c_str());
}

// A field that is not written leaves "{}", which tells it from a field written with an empty
// value.
std::string WriteOne(const std::string& name, const FieldRecord& record) {
  std::string buffer(4096, '\0');
  FixedBufferStream stream(&buffer[0], static_cast<uint32_t>(buffer.size()));
  JsonWriter writer(stream);
  writer.StartObject();
  WriteField(name, record, writer);
  writer.EndObject();
  return std::string(buffer.c_str());
}

TEST(WriteField, WritesByFieldTypeFromTheMatchingMap) {
  // The field's type chooses the map that is searched, and a value in the other map does not
  // count. An empty string and an empty list are still values and are written.
  FieldRecord record;
  record.SetValue("Id", "");
  record.SetValue("Diagnosis", "given as a string");
  record.SetValue("SpellId", "S1");
  record.SetValue("sex", "1");
  record.SetList("ServiceLine", {});
  record.SetList("Procedure", {"K401", "Y\"1\\"});
  record.SetList("Age", {"45"});
  struct {
    const char* name;
    const char* json;
  } cases[] = {
      {"Id", R"({"Id":""})"},
      {"ServiceLine", R"({"ServiceLine":[]})"},
      {"Procedure", R"({"Procedure":["K401","Y\"1\\"]})"},
      {"Diagnosis", "{}"},  // a list field given as a single string
      {"Age", "{}"},        // a single field given as a list
      {"SpellId", "{}"},    // no field type
      {"sex", "{}"},        // names are case-sensitive
      {"DGVP", "{}"},       // absent
  };
  for (const auto& c : cases) EXPECT_EQ(WriteOne(c.name, record), c.json) << c.name;
}

TEST(ResponseWriter, ErrorObjectsFollowTheSectionRule) {
  // Section is written only where it differs from the level that lists the error: a spell error is
  // marked "spell" under an episode but unmarked under the spell. The PLUGIN error names no
  // section and comes out as "episode" at spell level. Index is a string, empty when the error has
  // none. No record sets success, so both report false.
  Spell spell;
  spell.fields.errors.emplace_back("PLUGIN", "Unknown grouping method, please use APC/NAC");
  spell.fields.errors.emplace_back("Id", "", kBlankCode, ErrorSection::Spell);
  spell.episodes.emplace_back();
  FieldRecord& episode = spell.episodes.back();
  episode.SetValue("Id", "E1");
  episode.errors.emplace_back("Id", "", kBlankCode, ErrorSection::Spell);
  episode.errors.emplace_back("Procedure", "X99", -1, kInvalidCode);
  episode.errors.emplace_back("Age", "bad\x01", kInvalidCode, ErrorSection::Episode);
  Request request;
  EXPECT_EQ(
      Respond(spell, request, nullptr),
      R"({"Success":false,"Errors":[)"
      R"({"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/NAC","Value":"","Index":"","Section":"episode"},)"
      R"({"Field":"Id","Message":"is blank","Value":"","Index":""}],)"
      R"("Episodes":[{"Id":"E1","Success":false,"Errors":[)"
      R"({"Field":"Id","Message":"is blank","Value":"","Index":"","Section":"spell"},)"
      R"({"Field":"Procedure","Message":"is invalid","Value":"X99","Index":"-1"},)"
      R"({"Field":"Age","Message":"is invalid","Value":"bad\u0001","Index":""}]}]})");
}

TEST(ResponseWriter, OutputFieldsAndExtrasOnlyWhenGrouped) {
  Spell spell;
  spell.fields.success = true;
  spell.fields.SetValue("Id", "S1");
  spell.fields.SetValue("DominantServiceLine", "SL1");
  spell.episodes.emplace_back();
  FieldRecord& episode = spell.episodes.back();
  episode.success = true;
  episode.SetValue("Id", "E1");
  episode.SetValue("DGVP", "K401");
  episode.SetValue("DominantServiceLine", "SL1");
  episode.SetList("ServiceLine", {"SL1"});
  Request request;
  request.extraSpellItems = {"Id", "Unknown"};
  request.extraEpisodeItems = {"DGVP"};
  const std::vector<std::string> spellFields = {"DominantNpoc", "DominantServiceLine"};
  const std::vector<std::string> episodeFields = {"DominantNpoc", "DominantServiceLine",
                                                  "ServiceLine"};
  // OutputFields holds pointers, so both vectors must outlive the calls to Respond.
  OutputFields outputs{&spellFields, &episodeFields};
  // Id appears twice because the extra items are written after the output fields without a check
  // for repeats. DominantNpoc and Unknown have no value and are left out.
  EXPECT_EQ(Respond(spell, request, &outputs),
            R"({"Success":true,"Id":"S1","DominantServiceLine":"SL1","Id":"S1",)"
            R"("Episodes":[{"Id":"E1","Success":true,"DominantServiceLine":"SL1",)"
            R"("ServiceLine":["SL1"],"DGVP":"K401"}]})");
  // Without output fields the spell loses its Id and its extras, while an episode keeps its Id.
  EXPECT_EQ(Respond(spell, request, nullptr),
            R"({"Success":true,"Episodes":[{"Id":"E1","Success":true}]})");
}

TEST(ResponseWriter, SpellLevelFieldsComeFromTheResultRecord) {
  Spell spell;
  spell.fields.SetValue("Id", "S1");
  spell.episodes.emplace_back();
  spell.episodes[0].success = true;
  spell.episodes[0].SetValue("DGVP", "K401");
  // Success is set on the episode alone and DGVP exists only there, so both must come through this
  // pointer. Id is still taken from the spell's own fields.
  spell.resultRecord = &spell.episodes[0];
  Request request;
  request.extraSpellItems = {"DGVP"};
  const std::vector<std::string> none;
  OutputFields outputs{&none, &none};
  EXPECT_EQ(Respond(spell, request, &outputs),
            R"({"Success":true,"Id":"S1","DGVP":"K401","Episodes":[{"Success":true}]})");
}

}  // namespace
}  // namespace kelda
