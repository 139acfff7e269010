#include "group_summary.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace kelda_tool {
namespace {

using Counted = std::pair<std::string, std::uint64_t>;

// The text report names the most frequent ones; the JSON summary all.
constexpr std::size_t kServiceLinesShown = 20;

// Largest count first; equal counts by key, so the report is stable.
std::vector<Counted> SortedByCount(const std::unordered_map<std::string, std::uint64_t>& counts) {
  std::vector<Counted> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const Counted& a, const Counted& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return sorted;
}

std::string StringMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return std::string();
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

bool HasStringMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  return found != object.MemberEnd() && found->value.IsString();
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return nullptr;
  return &found->value;
}

void CountErrors(const rapidjson::Value& record,
                 std::unordered_map<std::string, std::uint64_t>& errors) {
  const rapidjson::Value* list = ArrayMember(record, "Errors");
  if (list == nullptr) return;
  for (const auto& error : list->GetArray()) {
    if (!error.IsObject()) continue;
    ++errors[StringMember(error, "Field") + '\t' + StringMember(error, "Message")];
  }
}

std::string ServiceLineLabel(const std::string& code) { return code.empty() ? "(none)" : code; }

}  // namespace

void GroupSummary::CountResponse(const rapidjson::Value& response) {
  if (!response.IsObject() || response.MemberCount() == 0) {
    ++invalidRequests;
    ++inputProblems;
    return;
  }
  ++spells;
  auto success = response.FindMember("Success");
  if (success == response.MemberEnd() || !success->value.IsTrue()) ++spellsNotSuccessful;
  CountErrors(response, errors);

  bool spellHasDominant = HasStringMember(response, "DominantServiceLine");
  std::string dominant = StringMember(response, "DominantServiceLine");
  const rapidjson::Value* list = ArrayMember(response, "Episodes");
  if (list != nullptr) {
    bool first = true;
    for (const auto& episode : list->GetArray()) {
      if (!episode.IsObject()) continue;
      ++episodes;
      const rapidjson::Value* episodeErrors = ArrayMember(episode, "Errors");
      if (episodeErrors != nullptr && !episodeErrors->Empty()) ++episodesWithErrors;
      CountErrors(episode, errors);
      if (first && !spellHasDominant) dominant = StringMember(episode, "DominantServiceLine");
      first = false;
    }
  }
  ++spellsByServiceLine[dominant];
}

void GroupSummary::Merge(const GroupSummary& other) {
  spells += other.spells;
  episodes += other.episodes;
  spellsNotSuccessful += other.spellsNotSuccessful;
  episodesWithErrors += other.episodesWithErrors;
  invalidRequests += other.invalidRequests;
  inputProblems += other.inputProblems;
  for (const auto& entry : other.errors) errors[entry.first] += entry.second;
  for (const auto& entry : other.spellsByServiceLine)
    spellsByServiceLine[entry.first] += entry.second;
}

std::string GroupSummary::Text() const {
  std::string text;
  text += "spells: " + std::to_string(spells) + "\n";
  text += "episodes: " + std::to_string(episodes) + "\n";
  text += "spells not successful: " + std::to_string(spellsNotSuccessful) + "\n";
  text += "episodes that failed validation: " + std::to_string(episodesWithErrors) + "\n";
  text += "input problems: " + std::to_string(inputProblems) + " (" +
          std::to_string(invalidRequests) + " invalid requests)\n";
  if (!errors.empty()) {
    text += "errors by field and message:\n";
    for (const auto& entry : SortedByCount(errors)) {
      std::size_t tab = entry.first.find('\t');
      text += "  " + std::to_string(entry.second) + "  " + entry.first.substr(0, tab) + ": " +
              entry.first.substr(tab + 1) + "\n";
    }
  }
  if (!spellsByServiceLine.empty()) {
    text += "spells per dominant service line:\n";
    std::vector<Counted> sorted = SortedByCount(spellsByServiceLine);
    std::size_t shown = std::min(sorted.size(), kServiceLinesShown);
    for (std::size_t i = 0; i < shown; ++i) {
      text +=
          "  " + std::to_string(sorted[i].second) + "  " + ServiceLineLabel(sorted[i].first) + "\n";
    }
    if (sorted.size() > shown) {
      text += "  (" + std::to_string(sorted.size() - shown) +
              " more service lines; --summary FILE lists them all)\n";
    }
  }
  return text;
}

std::string GroupSummary::Json(const std::string& version) const {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  if (!version.empty()) {
    writer.Key("version");
    writer.String(version);
  }
  writer.Key("spells");
  writer.Uint64(spells);
  writer.Key("episodes");
  writer.Uint64(episodes);
  writer.Key("spellsNotSuccessful");
  writer.Uint64(spellsNotSuccessful);
  writer.Key("episodesFailedValidation");
  writer.Uint64(episodesWithErrors);
  writer.Key("inputProblems");
  writer.Uint64(inputProblems);
  writer.Key("invalidRequests");
  writer.Uint64(invalidRequests);
  writer.Key("errors");
  writer.StartArray();
  for (const auto& entry : SortedByCount(errors)) {
    std::size_t tab = entry.first.find('\t');
    writer.StartObject();
    writer.Key("Field");
    writer.String(entry.first.substr(0, tab));
    writer.Key("Message");
    writer.String(entry.first.substr(tab + 1));
    writer.Key("count");
    writer.Uint64(entry.second);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("spellsByDominantServiceLine");
  writer.StartObject();
  for (const auto& entry : SortedByCount(spellsByServiceLine)) {
    writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
    writer.Uint64(entry.second);
  }
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace kelda_tool
