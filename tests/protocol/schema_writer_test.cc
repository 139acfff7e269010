/*
 * Checks the schema text that WriteSchema builds from a list of modes. The function is called
 * twice, first with no buffer to learn the length and then with room for the text and its NUL. The
 * tests compare the header, the attributes that differ between modes, and the result of a buffer
 * that is too small.
 */
#include "protocol/schema_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda {
namespace {

std::string Schema(const std::vector<ModeSchema>& modes) {
  // With no buffer the result is the length without the NUL; the second call, where everything
  // fits, returns one more.
  uint32_t size = WriteSchema(modes, nullptr, 0);
  std::string buffer(size + 1, '\x7f');
  EXPECT_EQ(WriteSchema(modes, &buffer[0], size + 1), size + 1);
  EXPECT_EQ(buffer[size], '\0');
  return buffer.substr(0, size);
}

TEST(SchemaWriter, EmptyModeListHasOnlyTheHeader) {
  EXPECT_EQ(
      Schema({}),
      R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})");
}

TEST(SchemaWriter, ModeAttributesReplaceTheGeneralOnes) {
  const std::vector<std::string> none;
  const std::vector<std::string> inputs = {"Diagnosis", "ATTENDED", "Unknown"};
  const std::vector<std::string> outputs = {"ServiceLine"};
  // The lists begin with Id, and the output lists also with Errors, even where the mode passes an
  // empty vector. A name without a known type gets the type "default".
  std::string apc = Schema({ModeSchema{"APC", "d", 87, false, &none, &inputs, &outputs, &none}});
  EXPECT_EQ(
      apc,
      R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[{)"
      R"("Name":"APC","Description":"d","MaxEpisodes":87,"HideSpellOutput":false,)"
      R"("InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)"
      R"("InputEpisodeFields":[{"Name":"Id","Type":"string"},)"
      R"({"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1",)"
      R"("uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"},)"
      R"({"Name":"ATTENDED","Type":"string","required":"true","default":"5"},)"
      R"({"Name":"Unknown","Type":"default"}],)"
      R"("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},)"
      R"({"Name":"ServiceLine","Type":"stringarray"}],)"
      R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}]}]}})");
  std::string nac = Schema({ModeSchema{"NAC", "d", 1, true, &none, &inputs, &none, &none}});
  // The match runs to the closing brace, so it also proves that NAC drops required and
  // requiredLimit, which APC has.
  EXPECT_NE(nac.find(R"({"Name":"Diagnosis","Type":"stringarray","uppercase":"true",)"
                     R"("persistOnCopy":"true","persistOnCopyLimit":"1"})"),
            std::string::npos);
}

TEST(SchemaWriter, TruncatedSchemaEndsInNulAndReportsFullLength) {
  const std::vector<ModeSchema> modes;
  uint32_t size = WriteSchema(modes, nullptr, 0);
  std::string buffer(10, 'x');
  // Ten bytes hold nine characters and the NUL; the result is still the full length.
  EXPECT_EQ(WriteSchema(modes, &buffer[0], 10), size);
  EXPECT_EQ(buffer.substr(0, 9), R"({"SchemaH)");
  EXPECT_EQ(buffer[9], '\0');
}

}  // namespace
}  // namespace kelda
