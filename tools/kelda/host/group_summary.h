#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

namespace kelda_tool {

// What a `kelda group` run produced, counted from the plug-in's responses.
//
// Each batch of spells fills its own summary on whichever thread groups it;
// the ordered output stage merges them, so no summary is shared by threads.
struct GroupSummary {
  std::uint64_t spells = 0;  // requests the plug-in took as grouping requests
  std::uint64_t episodes = 0;
  std::uint64_t spellsNotSuccessful = 0;
  std::uint64_t episodesWithErrors = 0;
  // Requests the plug-in answered "{}": not a grouping request at all.
  std::uint64_t invalidRequests = 0;
  // Every problem with the input: invalid requests, malformed CSV rows,
  // inputs that could not be read.
  std::uint64_t inputProblems = 0;
  // Key: field, a tab, message.
  std::unordered_map<std::string, std::uint64_t> errors;
  // Key: the spell's dominant service line ("" when it has none).
  std::unordered_map<std::string, std::uint64_t> spellsByServiceLine;

  // Counts one parsed response. A NAC spell carries its dominant service line
  // only on its episode, which then stands for the spell.
  void CountResponse(const rapidjson::Value& response);
  void Merge(const GroupSummary& other);

  // The end-of-run report, for people.
  std::string Text() const;
  // The same figures as one JSON document, led by "version" when `version`
  // is set: what made the figures (the tool's `--version` text).
  std::string Json(const std::string& version = std::string()) const;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_
