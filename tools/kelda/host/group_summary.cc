/*
 * Tallies grouping responses into a GroupSummary and combines such summaries. CountResponse adds
 * one parsed response to the totals, the per-mode counts and the two spell breakdowns, and hands
 * the error lists of the spell and its episodes to CountErrors, which fills `errors` and the
 * bounded ErrorValues under one shared key. Merge adds another summary field by field; for error
 * values it goes back through Add, so the bound holds there too. The small helpers read a missing
 * or wrongly typed member as empty, so it does not stop the count.
 */
#include "group_summary.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kelda_tool {
namespace {

// `object` must be a JSON object, as FindMember requires; callers check that first. The explicit
// length keeps text after an embedded zero byte.
std::string StringMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return std::string();
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

// Tells a member holding "" from a missing one, which StringMember returns alike.
bool HasStringMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  return found != object.MemberEnd() && found->value.IsString();
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return nullptr;
  return &found->value;
}

void CountErrors(const rapidjson::Value& record, GroupSummary& summary) {
  const rapidjson::Value* list = ArrayMember(record, "Errors");
  if (list == nullptr) return;
  for (const auto& error : list->GetArray()) {
    if (!error.IsObject()) continue;
    // A missing part is empty: an error with only the message "invalid" gets a tab followed by
    // "invalid" as its key.
    const std::string key = StringMember(error, "Field") + '\t' + StringMember(error, "Message");
    ++summary.errors[key];
    summary.errorValues[key].Add(StringMember(error, "Value"), 1);
  }
}

bool HasServiceLine(const rapidjson::Value& episode) {
  const rapidjson::Value* lines = ArrayMember(episode, "ServiceLine");
  return (lines != nullptr && !lines->Empty()) ||
         !StringMember(episode, "DominantServiceLine").empty();
}

}  // namespace

void GroupSummary::ErrorValues::Add(const std::string& value, std::uint64_t count) {
  counts[value] += count;
  // Waiting for twice the bound keeps pruning rare: after one pass at least kKept + 1 new distinct
  // values must arrive before the next.
  if (counts.size() <= 2 * kKept) return;
  // Keep the kKept most frequent.
  std::vector<std::uint64_t> sizes;
  sizes.reserve(counts.size());
  for (const auto& entry : counts) sizes.push_back(entry.second);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(kKept), sizes.end(),
                   std::greater<std::uint64_t>());
  // In descending order this is rank kKept + 1: with 20001 values, the 10001st largest count.
  // Erasing every entry up to and including it leaves at most kKept; entries tied with it go too.
  const std::uint64_t threshold = sizes[kKept];
  for (auto entry = counts.begin(); entry != counts.end();) {
    if (entry->second <= threshold) {
      dropped = std::max(dropped, entry->second);
      entry = counts.erase(entry);
    } else {
      ++entry;
    }
  }
  approximate = true;
}

void GroupSummary::ErrorValues::Merge(const ErrorValues& other) {
  approximate = approximate || other.approximate;
  dropped = std::max(dropped, other.dropped);
  // Add applies the bound again, so a merge can itself prune and set `approximate`.
  for (const auto& entry : other.counts) Add(entry.first, entry.second);
}

void GroupSummary::CountResponse(const rapidjson::Value& response, const std::string& mode) {
  // Returns before `spells` is raised, so an invalid request shows up in no mode and no breakdown.
  if (!response.IsObject() || response.MemberCount() == 0) {
    ++invalidRequests;
    ++inputProblems;
    return;
  }
  ++spells;
  ModeCounts& modeCounts = modes[mode];
  ++modeCounts.spells;
  auto success = response.FindMember("Success");
  // A missing or non-boolean "Success" counts as a failure, here and for episodes.
  if (success == response.MemberEnd() || !success->value.IsTrue()) ++spellsNotSuccessful;
  CountErrors(response, *this);

  // A NAC answer has no dominant service line of its own: its first
  // episode stands for the spell.
  const bool spellHasDominant = HasStringMember(response, "DominantServiceLine");
  std::string dominant = StringMember(response, "DominantServiceLine");
  std::string npoc = StringMember(response, "DominantNpoc");
  bool failingEpisode = false;
  bool serviceLine = false;
  const rapidjson::Value* list = ArrayMember(response, "Episodes");
  if (list != nullptr) {
    bool first = true;
    for (const auto& episode : list->GetArray()) {
      if (!episode.IsObject()) continue;
      ++episodes;
      ++modeCounts.episodes;
      auto episodeSuccess = episode.FindMember("Success");
      if (episodeSuccess == episode.MemberEnd() || !episodeSuccess->value.IsTrue()) {
        failingEpisode = true;
      }
      // Only episodes are asked: a dominant service line on the response itself does not count
      // here.
      serviceLine = serviceLine || HasServiceLine(episode);
      const rapidjson::Value* episodeErrors = ArrayMember(episode, "Errors");
      if (episodeErrors != nullptr && !episodeErrors->Empty()) ++episodesWithErrors;
      CountErrors(episode, *this);
      // Both values come from the first episode that is an object, even when empty there, so
      // service line and NPoC describe the same episode.
      if (first && !spellHasDominant) {
        dominant = StringMember(episode, "DominantServiceLine");
        npoc = StringMember(episode, "DominantNpoc");
      }
      first = false;
    }
  }
  if (failingEpisode) ++spellsWithFailingEpisode;
  if (!serviceLine) ++spellsWithoutServiceLine;
  // Each counted spell adds one to both maps, under "" when nothing was found, so the counts of
  // either map sum to `spells`.
  ++spellsByServiceLine[dominant];
  ++spellsByNpoc[npoc];
}

// A counter added to GroupSummary needs a line here too, or its value is lost when summaries are
// merged.
void GroupSummary::Merge(const GroupSummary& other) {
  spells += other.spells;
  episodes += other.episodes;
  spellsNotSuccessful += other.spellsNotSuccessful;
  spellsWithFailingEpisode += other.spellsWithFailingEpisode;
  spellsWithoutServiceLine += other.spellsWithoutServiceLine;
  episodesWithErrors += other.episodesWithErrors;
  invalidRequests += other.invalidRequests;
  inputProblems += other.inputProblems;
  for (const auto& entry : other.modes) {
    modes[entry.first].spells += entry.second.spells;
    modes[entry.first].episodes += entry.second.episodes;
  }
  for (const auto& entry : other.errors) errors[entry.first] += entry.second;
  for (const auto& entry : other.errorValues) errorValues[entry.first].Merge(entry.second);
  for (const auto& entry : other.spellsByServiceLine) {
    spellsByServiceLine[entry.first] += entry.second;
  }
  for (const auto& entry : other.spellsByNpoc) spellsByNpoc[entry.first] += entry.second;
  notes.Merge(other.notes);
}

}  // namespace kelda_tool
