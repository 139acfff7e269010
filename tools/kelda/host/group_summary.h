#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "group_input_notes.h"

namespace kelda_tool {

// What a `kelda group` run produced, counted from the plug-in's responses.
// group_run_summary.h turns it into the report.
//
// Each batch of spells fills its own summary on whichever thread groups it;
// the ordered output stage merges them, so no summary is shared by threads.
struct GroupSummary {
  // The values one kind of error was given, counted. Distinct values are
  // kept up to a bound: past it the rarest half is dropped and `approximate`
  // set, so a run with millions of distinct bad codes stays small while the
  // frequent ones keep counts that are at most `dropped` short.
  struct ErrorValues {
    static constexpr std::size_t kKept = 10000;
    std::unordered_map<std::string, std::uint64_t> counts;
    bool approximate = false;
    std::uint64_t dropped = 0;  // the largest count dropped

    void Add(const std::string& value, std::uint64_t count);
    void Merge(const ErrorValues& other);
  };
  struct ModeCounts {
    std::uint64_t spells = 0;
    std::uint64_t episodes = 0;
  };

  std::uint64_t spells = 0;  // requests the plug-in took as grouping requests
  std::uint64_t episodes = 0;
  std::uint64_t spellsNotSuccessful = 0;
  std::uint64_t spellsWithFailingEpisode = 0;  // an episode answered "Success" false
  // No episode got a service line (a "ServiceLine" code or a dominant one).
  std::uint64_t spellsWithoutServiceLine = 0;
  std::uint64_t episodesWithErrors = 0;
  // Requests the plug-in answered "{}": not a grouping request at all.
  std::uint64_t invalidRequests = 0;
  // Every problem with the input: invalid requests, malformed CSV rows,
  // inputs that could not be read.
  std::uint64_t inputProblems = 0;
  // Key: the request's "Group" ("APC", "NAC", or what else it said).
  std::map<std::string, ModeCounts> modes;
  // Key: field, a tab, message.
  std::unordered_map<std::string, std::uint64_t> errors;
  std::unordered_map<std::string, ErrorValues> errorValues;  // same keys
  // Key: the spell's dominant service line ("" when it has none).
  std::unordered_map<std::string, std::uint64_t> spellsByServiceLine;
  // Key: the spell's dominant NPoC ("" when it has none).
  std::unordered_map<std::string, std::uint64_t> spellsByNpoc;
  // What the input side counted besides problems.
  InputNotes notes;

  // Counts one parsed response to a request of `mode`. A NAC spell carries
  // its dominant service line and NPoC only on its episode, which then
  // stands for the spell.
  void CountResponse(const rapidjson::Value& response, const std::string& mode = std::string());
  void Merge(const GroupSummary& other);
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SUMMARY_H_
