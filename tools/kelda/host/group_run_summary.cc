/*
 * Turns the counts of a run and the facts about its surroundings into two reports, one as plain
 * text and one as indented JSON. Both go through the same helpers for sorting, splitting error
 * keys and working out the rate, so their figures agree. The text cuts long lists short, while the
 * JSON gives the count tables in full; the values listed under an error are limited in both.
 * Neither report changes the counts or keeps state, so they can be made in either order.
 */
#include "group_run_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "group_input_notes.h"

namespace kelda_tool {
namespace {

using Counted = std::pair<std::string, std::uint64_t>;
using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// The text report names the most frequent ones; the JSON summary all.
constexpr std::size_t kServiceLinesShown = 20;
// With eight inputs the text names five and ends with ", ... 3 more".
constexpr std::size_t kInputsShown = 5;
// Applied in TopValues, so unlike the two limits above it holds for the JSON as well.
constexpr std::size_t kValuesShown = 10;

// Largest count first; equal counts by key, so the report is stable.
std::vector<Counted> SortedByCount(const std::unordered_map<std::string, std::uint64_t>& counts) {
  // Copied out, because an unordered_map has no order of its own to rely on.
  std::vector<Counted> sorted(counts.begin(), counts.end());
  // The counts b: 2, a: 2, c: 5 come out as c, a, b.
  std::sort(sorted.begin(), sorted.end(), [](const Counted& a, const Counted& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return sorted;
}

// The empty code is what a spell without a service line or NPoC is counted under.
std::string Label(const std::string& code) { return code.empty() ? "(none)" : code; }

std::string Plural(std::uint64_t count, const char* word) {
  // Adds a plain "s", so `word` must form its plural that way: "1 spell", "0 spells".
  return WithThousands(count) + " " + word + (count == 1 ? "" : "s");
}

std::string Share(std::uint64_t part, std::uint64_t whole) {
  // Nothing counted gives "0%" and avoids dividing zero by zero.
  if (whole == 0) return "0%";
  char text[32];
  // One decimal: 1 of 8 gives "12.5%".
  std::snprintf(text, sizeof text, "%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  // Fewer decimals as the time grows: 0.456 gives "0.46", 3.21 gives "3.2" and 42.3 gives "42".
  std::snprintf(text, sizeof text, seconds < 1 ? "%.2f" : seconds < 10 ? "%.1f" : "%.0f", seconds);
  return text;
}

double Rate(std::uint64_t spells, double seconds) {
  // A run too short to measure gives 0; an infinite or undefined rate could neither be rounded for
  // the text nor written as JSON.
  return seconds > 0 ? static_cast<double>(spells) / seconds : 0.0;
}

std::string Split(const std::string& key, bool field) {
  // Parts the key that AddError builds at its first tab, so a message may itself contain tabs.
  // Without a tab both halves are the whole key, since npos + 1 wraps round to 0.
  const std::size_t tab = key.find('\t');
  return field ? key.substr(0, tab) : key.substr(tab + 1);
}

void CountTable(std::string& text, const char* title,
                const std::unordered_map<std::string, std::uint64_t>& counts) {
  // An empty table leaves out its title too.
  if (counts.empty()) return;
  text += std::string(title) + ":\n";
  const std::vector<Counted> sorted = SortedByCount(counts);
  // The limit holds for each table printed here, the NPoC one included: 23 codes give 20 lines and
  // "(3 more; ...)".
  const std::size_t shown = std::min(sorted.size(), kServiceLinesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    text += "  " + WithThousands(sorted[i].second) + "  " + Label(sorted[i].first) + "\n";
  }
  if (sorted.size() > shown) {
    text +=
        "  (" + std::to_string(sorted.size() - shown) + " more; --summary FILE lists them all)\n";
  }
}

std::vector<Counted> TopValues(const GroupSummary& counts, const std::string& key) {
  // Looked up with find, as the summary is const and must not gain an entry; an error without
  // recorded values gives an empty list.
  auto found = counts.errorValues.find(key);
  if (found == counts.errorValues.end()) return {};
  std::vector<Counted> sorted = SortedByCount(found->second.counts);
  // Cut after sorting, so what remains are the most frequent values, with ties settled by key.
  if (sorted.size() > kValuesShown) sorted.resize(kValuesShown);
  return sorted;
}

void WriteCounts(JsonWriter& writer, const char* key,
                 const std::unordered_map<std::string, std::uint64_t>& counts) {
  writer.Key(key);
  writer.StartObject();
  // The members are written largest count first, which shows in the file, though JSON itself gives
  // the order of members no meaning.
  for (const auto& entry : SortedByCount(counts)) {
    // The length is passed along, so a key with a NUL character inside is not cut off there.
    writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
    writer.Uint64(entry.second);
  }
  writer.EndObject();
}

void WriteStrings(JsonWriter& writer, const char* key, const std::vector<std::string>& lines) {
  writer.Key(key);
  writer.StartArray();
  // RapidJSON takes a std::string here when built with RAPIDJSON_HAS_STDSTRING; without it this
  // does not compile.
  for (const std::string& line : lines) writer.String(line);
  writer.EndArray();
}

}  // namespace

std::string SummaryText(const GroupSummary& counts, const RunContext& run) {
  std::string text;
  std::string inputs;
  for (std::size_t i = 0; i < run.inputs.size(); ++i) {
    if (i == kInputsShown) {
      inputs += ", ... " + std::to_string(run.inputs.size() - i) + " more";
      break;
    }
    inputs += (i == 0 ? "" : ", ") + run.inputs[i].name;
    // A negative size is left out here and becomes null in the JSON.
    if (run.inputs[i].bytes >= 0) {
      inputs += " (" + Plural(static_cast<std::uint64_t>(run.inputs[i].bytes), "byte") + ")";
    }
  }
  text += "inputs: " + inputs + "\n";
  text += "data: " + run.dataFolder + " (" + run.keySource + "), release " +
          (run.release.sha256.empty() ? std::string("not read") : run.release.sha256) +
          " (SHA-256 of the six files)\n";
  text += run.toolVersion + "\n";
  for (const std::string& warning : run.warnings) text += "warning: " + warning + "\n";
  text +=
      "spells: " + WithThousands(counts.spells) + ", episodes: " + WithThousands(counts.episodes);
  if (!counts.modes.empty()) {
    std::string modes;
    // Two modes read like "(A: 2 spells, 3 episodes; B: 1 spell, 2 episodes)"; an empty mode name
    // shows as "(none)".
    for (const auto& mode : counts.modes) {
      modes += (modes.empty() ? "" : "; ") + Label(mode.first) + ": " +
               Plural(mode.second.spells, "spell") + ", " + Plural(mode.second.episodes, "episode");
    }
    text += " (" + modes + ")";
  }
  text += "\n";
  // The shares are of the counted spells. Responses that ResponseCounter rejects are not among
  // these; they appear under the input problems.
  text += "spells with a failing episode: " + WithThousands(counts.spellsWithFailingEpisode) +
          " (" + Share(counts.spellsWithFailingEpisode, counts.spells) + ")\n";
  text += "spells with no service line: " + WithThousands(counts.spellsWithoutServiceLine) + " (" +
          Share(counts.spellsWithoutServiceLine, counts.spells) + ")\n";
  text += "spells not successful: " + WithThousands(counts.spellsNotSuccessful) + "\n";
  text += "episodes that failed validation: " + WithThousands(counts.episodesWithErrors) + "\n";
  // The invalid requests are part of the first number, not to be added to it, as ResponseCounter
  // raises both counters for each.
  text += "input problems: " + WithThousands(counts.inputProblems) + " (" +
          WithThousands(counts.invalidRequests) + " invalid requests)\n";
  if (!counts.errors.empty()) {
    text += "errors by field and message, with the most frequent values:\n";
    // A line looks like: 12  Age: Out of range  ("130" 7, "200" 5). The values shown need not add
    // up to the count, since the list is limited.
    for (const auto& entry : SortedByCount(counts.errors)) {
      text += "  " + WithThousands(entry.second) + "  " + Split(entry.first, true) + ": " +
              Split(entry.first, false);
      std::string values;
      for (const Counted& value : TopValues(counts, entry.first)) {
        // The std::string is needed: the separator is a plain pointer, and two of those cannot be
        // added.
        values += (values.empty() ? "" : ", ") + std::string("\"") + value.first + "\" " +
                  WithThousands(value.second);
      }
      if (!values.empty()) text += "  (" + values + ")";
      text += "\n";
    }
  }
  CountTable(text, "spells per dominant service line", counts.spellsByServiceLine);
  CountTable(text, "spells per NPoC", counts.spellsByNpoc);
  text += counts.notes.SummaryText();
  // Rounded to the nearest whole number: 500 spells in 4 seconds end the report as "500 spells in
  // 4.0 s (125 spells/s)".
  const auto rate =
      static_cast<std::uint64_t>(std::llround(Rate(counts.spells, run.elapsedSeconds)));
  text += Plural(counts.spells, "spell") + " in " + Seconds(run.elapsedSeconds) + " s (" +
          WithThousands(rate) + " spells/s)\n";
  return text;
}

// The writer emits text as it is called, so the order of calls is the order in the file. Each Key
// must be followed by exactly one value, and each start by its end.
std::string SummaryJson(const GroupSummary& counts, const RunContext& run) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  writer.Key("summaryVersion");
  writer.Int(kSummaryVersion);

  writer.Key("tool");
  writer.StartObject();
  writer.Key("name");
  writer.String("kelda");
  writer.Key("version");
  writer.String(run.packageVersion);
  writer.Key("commit");
  writer.String(run.commit);
  writer.Key("versionText");
  writer.String(run.toolVersion);
  writer.EndObject();
  writer.Key("plugin");
  writer.StartObject();
  writer.Key("name");
  writer.String(run.pluginName);
  writer.Key("versionMajor");
  writer.Int(run.pluginVersionMajor);
  writer.Key("versionMinor");
  writer.Int(run.pluginVersionMinor);
  writer.EndObject();

  writer.Key("inputs");
  writer.StartArray();
  for (const RunContext::Input& input : run.inputs) {
    writer.StartObject();
    writer.Key("name");
    writer.String(input.name);
    writer.Key("bytes");
    if (input.bytes >= 0) {
      writer.Int64(input.bytes);
    } else {
      // Null keeps the member present, so each input has the same two members.
      writer.Null();
    }
    writer.EndObject();
  }
  writer.EndArray();

  writer.Key("data");
  writer.StartObject();
  writer.Key("folder");
  writer.String(run.dataFolder);
  writer.Key("keySource");
  writer.String(run.keySource);
  writer.Key("releaseSha256");
  // Written as it is, even when empty; the words "not read" appear in the text report alone.
  writer.String(run.release.sha256);
  writer.Key("files");
  writer.StartArray();
  for (const ReleaseFingerprint::File& file : run.release.files) {
    writer.StartObject();
    writer.Key("name");
    writer.String(file.name);
    writer.Key("bytes");
    writer.Int64(file.bytes);
    writer.Key("sha256");
    writer.String(file.sha256);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  WriteStrings(writer, "warnings", run.warnings);

  writer.Key("elapsedSeconds");
  // Times and rate are written unrounded, unlike in the text.
  writer.Double(run.elapsedSeconds);
  writer.Key("prepareSeconds");
  writer.Double(run.prepareSeconds);
  writer.Key("spellsPerSecond");
  writer.Double(Rate(counts.spells, run.elapsedSeconds));

  writer.Key("spells");
  writer.Uint64(counts.spells);
  writer.Key("episodes");
  writer.Uint64(counts.episodes);
  writer.Key("modes");
  writer.StartObject();
  for (const auto& mode : counts.modes) {
    // An empty mode name stays an empty key here, without the "(none)" label.
    writer.Key(mode.first.c_str(), static_cast<rapidjson::SizeType>(mode.first.size()));
    writer.StartObject();
    writer.Key("spells");
    writer.Uint64(mode.second.spells);
    writer.Key("episodes");
    writer.Uint64(mode.second.episodes);
    writer.EndObject();
  }
  writer.EndObject();
  writer.Key("spellsWithFailingEpisode");
  writer.Uint64(counts.spellsWithFailingEpisode);
  writer.Key("spellsWithFailingEpisodeShare");
  // A fraction, not a percentage: 1 of 8 is 0.125 here and "12.5%" in the text. Without spells it
  // is 0, as RapidJSON by default refuses to write NaN.
  writer.Double(counts.spells == 0 ? 0.0
                                   : static_cast<double>(counts.spellsWithFailingEpisode) /
                                         static_cast<double>(counts.spells));
  writer.Key("spellsWithoutServiceLine");
  writer.Uint64(counts.spellsWithoutServiceLine);
  writer.Key("spellsNotSuccessful");
  writer.Uint64(counts.spellsNotSuccessful);
  writer.Key("episodesFailedValidation");
  // Counts episodes with a non-empty "Errors" array, however many errors each holds.
  writer.Uint64(counts.episodesWithErrors);
  writer.Key("inputProblems");
  writer.Uint64(counts.inputProblems);
  writer.Key("invalidRequests");
  writer.Uint64(counts.invalidRequests);

  writer.Key("errors");
  writer.StartArray();
  // Lists the errors in the same order as the text report.
  for (const auto& entry : SortedByCount(counts.errors)) {
    writer.StartObject();
    writer.Key("field");
    writer.String(Split(entry.first, true));
    writer.Key("message");
    writer.String(Split(entry.first, false));
    writer.Key("count");
    writer.Uint64(entry.second);
    writer.Key("topValues");
    writer.StartArray();
    for (const Counted& value : TopValues(counts, entry.first)) {
      writer.StartObject();
      writer.Key("value");
      writer.String(value.first);
      writer.Key("count");
      writer.Uint64(value.second);
      writer.EndObject();
    }
    writer.EndArray();
    // Looked up again because TopValues returns the values without their flag. An error with no
    // recorded values is reported as not approximate.
    auto values = counts.errorValues.find(entry.first);
    writer.Key("valuesApproximate");
    writer.Bool(values != counts.errorValues.end() && values->second.approximate);
    writer.EndObject();
  }
  writer.EndArray();
  WriteCounts(writer, "spellsByDominantServiceLine", counts.spellsByServiceLine);
  WriteCounts(writer, "spellsByNpoc", counts.spellsByNpoc);
  // The notes add their members to the root object, so this has to come while that object is still
  // open and between complete members.
  counts.notes.WriteJson(writer);
  writer.EndObject();
  // Built with the buffer's size rather than up to the first NUL, and ended with a newline so the
  // output closes its last line.
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace kelda_tool
