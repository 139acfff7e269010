/*
 * Turns the counters gathered while inputs are read into three reports: warning lines, a text
 * summary and members of a JSON object. Merge adds one set of counters to another, so batches can
 * count apart and be combined before anything is reported. The counters are ordered maps, so a
 * report lists its entries in key order, whichever batch met a value first. The reports only read
 * the counters and leave out a section that has no entries.
 */
#include "group_input_notes.h"

namespace kelda_tool {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added.
const char* KindName(InputNotes::Ignored kind) {
  switch (kind) {
    case InputNotes::Ignored::Number:
      return "number";
    case InputNotes::Ignored::Boolean:
      return "boolean";
    case InputNotes::Ignored::Object:
      return "object";
    case InputNotes::Ignored::StringForList:
      return "string for a list";
    case InputNotes::Ignored::ListForSingle:
      return "list for a single value";
    case InputNotes::Ignored::NonStringElements:
      return "list with elements that are not strings";
  }
  return "";
}

std::string Lines(std::uint64_t count) {
  return WithThousands(count) + (count == 1 ? " line" : " lines");
}

std::string IgnoredWarning(const std::string& field, InputNotes::Ignored kind,
                           std::uint64_t lines) {
  const std::string where = " on " + Lines(lines) + "; ";
  switch (kind) {
    case InputNotes::Ignored::Number:
      return field + " is a JSON number" + where +
             "the plug-in reads only strings; --coerce converts them";
    case InputNotes::Ignored::Boolean:
      return field + " is a JSON boolean" + where +
             "the plug-in reads only strings; write the value as text";
    case InputNotes::Ignored::Object:
      return field + " is a JSON object" + where + "the plug-in reads only strings";
    case InputNotes::Ignored::StringForList:
      return field + " is a string, not a list," + where +
             "the plug-in reads it only as an array of strings; --coerce makes it a "
             "one-element list";
    case InputNotes::Ignored::ListForSingle:
      return field + " is a list" + where + "the plug-in reads it only as a string";
    case InputNotes::Ignored::NonStringElements:
      return field + " holds elements that are not strings" + where +
             "the plug-in skips them, moving the later codes up; --coerce converts numbers";
  }
  return std::string();
}

// operator[] starts an absent key at zero, so a key found only in `from` is copied and a shared
// one is summed: {a: 2} with {a: 3, b: 1} becomes {a: 5, b: 1}.
template <typename Map>
void MergeCounts(Map& into, const Map& from) {
  for (const auto& entry : from) into[entry.first] += entry.second;
}

}  // namespace

std::string WithThousands(std::uint64_t count) {
  std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three: 1234567 gets one
    // before index 1 (six left) and index 4 (three left). The test on i keeps 300000 from starting
    // with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// Each counter has its own line here; one left out would lose the counts of the merged batches
// from the reports.
void InputNotes::Merge(const InputNotes& other) {
  MergeCounts(ignoredValues, other.ignoredValues);
  MergeCounts(coerced, other.coerced);
  MergeCounts(normalised, other.normalised);
  MergeCounts(overEpisodeLimit, other.overEpisodeLimit);
}

std::vector<std::string> InputNotes::Warnings() const {
  std::vector<std::string> warnings;
  for (const auto& entry : ignoredValues) {
    warnings.push_back(IgnoredWarning(entry.first.first, entry.first.second, entry.second));
  }
  for (const auto& entry : overEpisodeLimit) {
    // Element 0 of the key, the input's position, is not printed; it sorts the warnings in the
    // order of the run.
    const std::string& input = std::get<1>(entry.first);
    const std::string& mode = std::get<2>(entry.first);
    long long limit = std::get<3>(entry.first);
    warnings.push_back(input + ": " + WithThousands(entry.second) +
                       (entry.second == 1 ? " spell has" : " spells have") +
                       " more episodes than " + mode + "'s MaxEpisodes (" + std::to_string(limit) +
                       "); grouped all the same");
  }
  return warnings;
}

std::string InputNotes::SummaryText() const {
  std::string text;
  if (!coerced.empty()) {
    text += "values converted by --coerce:\n";
    for (const auto& entry : coerced) {
      text += "  " + std::to_string(entry.second) + "  " + entry.first + "\n";
    }
  }
  if (!normalised.empty()) {
    text += "values rewritten by --normalise:\n";
    for (const auto& entry : normalised) {
      text += "  " + std::to_string(entry.second) + "  " + entry.first + "\n";
    }
  }
  return text;
}

// Writes keys straight away, so the caller must have an object open in the writer.
void InputNotes::WriteJson(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const {
  if (!ignoredValues.empty()) WriteIgnored(writer);
  if (!overEpisodeLimit.empty()) WriteOverLimit(writer);
  // make_pair turns both literals into const char*, so the two pairs have one type, as the braced
  // list needs; the maps are held by address and not copied.
  for (const auto& section :
       {std::make_pair("coerced", &coerced), std::make_pair("normalised", &normalised)}) {
    if (section.second->empty()) continue;
    writer.Key(section.first);
    writer.StartObject();
    for (const auto& entry : *section.second) {
      writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
      writer.Uint64(entry.second);
    }
    writer.EndObject();
  }
}

// An array, because one field can appear once for each kind and so could not serve as a unique
// member name.
void InputNotes::WriteIgnored(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const {
  writer.Key("valuesThePluginIgnores");
  writer.StartArray();
  for (const auto& entry : ignoredValues) {
    writer.StartObject();
    writer.Key("field");
    writer.String(entry.first.first);
    writer.Key("kind");
    writer.String(KindName(entry.first.second));
    writer.Key("lines");
    writer.Uint64(entry.second);
    writer.EndObject();
  }
  writer.EndArray();
}

void InputNotes::WriteOverLimit(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer) const {
  writer.Key("spellsOverMaxEpisodes");
  writer.StartArray();
  for (const auto& entry : overEpisodeLimit) {
    writer.StartObject();
    writer.Key("input");
    writer.String(std::get<1>(entry.first));
    writer.Key("mode");
    writer.String(std::get<2>(entry.first));
    writer.Key("maxEpisodes");
    writer.Int64(std::get<3>(entry.first));
    writer.Key("spells");
    writer.Uint64(entry.second);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace kelda_tool
