#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_NOTES_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_NOTES_H_

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace kelda_tool {

// What the input side of `kelda group` counted that is not an input problem:
// values the plug-in does not read, values --coerce and --normalise
// rewrote, spells over a mode's episode limit. Each batch fills its own;
// the ordered output stage merges them, like the rest of the summary.
struct InputNotes {
  // How a member's value differs from what the plug-in reads.
  enum class Ignored { Number, Boolean, Object, StringForList, ListForSingle, NonStringElements };

  // Lines with such a value, by field and kind.
  std::map<std::pair<std::string, Ignored>, std::uint64_t> ignoredValues;
  std::map<std::string, std::uint64_t> coerced;     // values converted, by field
  std::map<std::string, std::uint64_t> normalised;  // values rewritten, by field
  // Spells with more episodes than the mode's "MaxEpisodes", by input
  // (in the order of the run), mode and limit.
  std::map<std::tuple<std::size_t, std::string, std::string, long long>, std::uint64_t>
      overEpisodeLimit;

  void Merge(const InputNotes& other);

  // One warning a line, for standard error.
  std::vector<std::string> Warnings() const;
  // Lines for the end-of-run summary.
  std::string SummaryText() const;
  // Members for the JSON summary, those with something to say.
  void WriteJson(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const;

 private:
  void WriteIgnored(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const;
  void WriteOverLimit(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const;
};

// 300000 as "300,000".
std::string WithThousands(std::uint64_t count);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_NOTES_H_
