// A stand-in for the plug-in behind the same C API, so that the end-to-end
// tests drive the batch mechanics of `kelda group` (ordering across
// threads, buffer growth, malformed lines, CSV reading) whatever the state
// of the real grouping. It answers in the layouts the real plug-in writes
// (answer_shapes_test.cc holds both to the same shapes), with made-up
// grouping instead of the reference data:
//   - a text that is not an object with a string "Group" and an object
//     "Spell", whose "Episodes" (when present) is an array of objects: "{}";
//   - a "Group" other than "APC" and "NAC": the unknown-method error, every
//     episode listed with its "Id" and "Success" false;
//   - an episode whose "Age" is missing or blank fails validation ("Age",
//     "is blank"); any other is grouped: its service lines are its
//     "Procedure" codes, its dominant service line is the first of them, or
//     "" when it has none, with "DominantNpoc" "NP" beside a non-empty one;
//   - APC groups every episode, reports its service lines sorted, and gives
//     the spell the first non-empty dominant service line of its episodes;
//   - NAC groups the first episode only, puts "NCB" before its dominant
//     service line and lets it stand for the spell's "Success"; a spell
//     without episodes gets the internal grouping error.
// Extra items are not echoed. CS_Prepare succeeds for a folder given with
// its trailing separator that holds a file "stand-in.ready"; the schema is
// the one the real plug-in publishes when neither mode could prepare.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "kelda/kelda_2223.h"

namespace {

// The plug-in's sink: stores while there is room, counts everything.
class CountingStream {
 public:
  typedef char Ch;
  CountingStream(char* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(char c) {
    if (count_ < capacity_) buffer_[count_] = c;
    ++count_;
  }
  void Flush() {}
  uint32_t Finish() {
    if (capacity_ == 0) return count_;
    if (count_ < capacity_) {
      buffer_[count_++] = '\0';
    } else {
      buffer_[capacity_ - 1] = '\0';
    }
    return count_;
  }

 private:
  char* buffer_;
  uint32_t capacity_;
  uint32_t count_ = 0;
};

using Writer = rapidjson::Writer<CountingStream>;

const rapidjson::Value* StringMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return nullptr;
  return &found->value;
}

std::string Text(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* value = StringMember(object, name);
  return value == nullptr ? std::string() : value->GetString();
}

std::vector<std::string> Codes(const rapidjson::Value& object, const char* name) {
  std::vector<std::string> codes;
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return codes;
  for (const auto& code : found->value.GetArray()) {
    if (code.IsString()) codes.emplace_back(code.GetString());
  }
  return codes;
}

// Spends a few microseconds chosen by the spell's Id, so that spells grouped
// on several threads finish out of order.
void Dawdle(const std::string& id) {
  unsigned spin = 0;
  for (char c : id) spin = spin * 31u + static_cast<unsigned char>(c);
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin % 40);
  while (std::chrono::steady_clock::now() < until) {
  }
}

void WriteText(Writer& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void WriteEpisodeId(Writer& writer, const rapidjson::Value& episode) {
  if (const rapidjson::Value* id = StringMember(episode, "Id")) {
    writer.Key("Id");
    writer.String(id->GetString(), id->GetStringLength());
  }
}

void WriteError(Writer& writer, const char* field, const char* message, const char* section) {
  writer.StartObject();
  WriteText(writer, "Field", field);
  WriteText(writer, "Message", message);
  WriteText(writer, "Value", "");
  WriteText(writer, "Index", "");
  if (section != nullptr) WriteText(writer, "Section", section);
  writer.EndObject();
}

// A spell-level error of the plug-in itself, as its response writes it.
void WritePluginError(Writer& writer, const char* message) {
  writer.Key("Success");
  writer.Bool(false);
  writer.Key("Errors");
  writer.StartArray();
  WriteError(writer, "PLUGIN", message, "episode");
  writer.EndArray();
}

bool PassesValidation(const rapidjson::Value& episode) { return !Text(episode, "Age").empty(); }

void WriteValidationErrors(Writer& writer) {
  writer.Key("Errors");
  writer.StartArray();
  WriteError(writer, "Age", "is blank", nullptr);
  writer.EndArray();
}

std::string DominantServiceLine(const rapidjson::Value& episode) {
  std::vector<std::string> serviceLines = Codes(episode, "Procedure");
  return serviceLines.empty() ? std::string() : serviceLines.front();
}

void WriteDominant(Writer& writer, const std::string& serviceLine) {
  if (!serviceLine.empty()) WriteText(writer, "DominantNpoc", "NP");
  WriteText(writer, "DominantServiceLine", serviceLine);
}

void WriteApc(Writer& writer, const rapidjson::Value& spell,
              const std::vector<const rapidjson::Value*>& episodes) {
  std::string spellDominant;
  for (const rapidjson::Value* episode : episodes) {
    if (PassesValidation(*episode) && spellDominant.empty()) {
      spellDominant = DominantServiceLine(*episode);
    }
  }
  writer.Key("Success");
  writer.Bool(true);
  WriteText(writer, "Id", Text(spell, "Id"));
  WriteDominant(writer, spellDominant);
  writer.Key("Episodes");
  writer.StartArray();
  for (const rapidjson::Value* episode : episodes) {
    writer.StartObject();
    WriteEpisodeId(writer, *episode);
    const bool valid = PassesValidation(*episode);
    writer.Key("Success");
    writer.Bool(valid);
    std::vector<std::string> serviceLines;
    if (valid) {
      WriteDominant(writer, DominantServiceLine(*episode));
      serviceLines = Codes(*episode, "Procedure");
      std::sort(serviceLines.begin(), serviceLines.end());
    } else {
      WriteValidationErrors(writer);
    }
    writer.Key("ServiceLine");
    writer.StartArray();
    for (const std::string& code : serviceLines) writer.String(code.c_str());
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
}

void WriteNac(Writer& writer, const rapidjson::Value& spell,
              const std::vector<const rapidjson::Value*>& episodes) {
  if (episodes.empty()) {
    WritePluginError(writer, "Internal grouping processor error");
    writer.Key("Episodes");
    writer.StartArray();
    writer.EndArray();
    return;
  }
  const bool valid = PassesValidation(*episodes.front());
  writer.Key("Success");
  writer.Bool(valid);
  if (const rapidjson::Value* id = StringMember(spell, "Id")) {
    writer.Key("Id");
    writer.String(id->GetString(), id->GetStringLength());
  }
  writer.Key("Episodes");
  writer.StartArray();
  for (const rapidjson::Value* episode : episodes) {
    const bool first = episode == episodes.front();
    writer.StartObject();
    WriteEpisodeId(writer, *episode);
    writer.Key("Success");
    writer.Bool(first && valid);
    if (first && valid) {
      const std::string dominant = DominantServiceLine(*episode);
      WriteDominant(writer, dominant.empty() ? dominant : "NCB" + dominant);
    } else if (first) {
      WriteValidationErrors(writer);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// Fills `episodes` and returns true when `document` is a grouping request.
bool ReadRequest(const rapidjson::Document& document, const rapidjson::Value*& spell,
                 std::vector<const rapidjson::Value*>& episodes) {
  if (document.HasParseError() || !document.IsObject()) return false;
  if (StringMember(document, "Group") == nullptr) return false;
  auto found = document.FindMember("Spell");
  if (found == document.MemberEnd() || !found->value.IsObject()) return false;
  spell = &found->value;
  auto list = spell->FindMember("Episodes");
  if (list == spell->MemberEnd()) return true;
  if (!list->value.IsArray()) return false;
  for (const auto& episode : list->value.GetArray()) {
    if (!episode.IsObject()) return false;
    episodes.push_back(&episode);
  }
  return true;
}

}  // namespace

extern "C" {

const char* CS_PluginName(void) { return "KELDA_2223"; }
int32_t CS_VersionMjr(void) { return 1; }
int32_t CS_VersionMnr(void) { return 1; }

bool CS_Prepare(const char* directory) {
  if (directory == nullptr) return false;
  std::string prefix = directory;
  if (prefix.empty() || prefix.back() != '/') return false;
  std::FILE* ready = std::fopen((prefix + "stand-in.ready").c_str(), "rb");
  if (ready == nullptr) return false;
  std::fclose(ready);
  return true;
}

uint32_t CS_Process(int32_t, const char* request, char* buffer, uint32_t bufferSize) {
  if (buffer == nullptr || bufferSize < 256) return 0;
  CountingStream stream(buffer, bufferSize);
  Writer writer(stream);
  writer.StartObject();
  rapidjson::Document document;
  if (request != nullptr) document.Parse(request);
  const rapidjson::Value* spell = nullptr;
  std::vector<const rapidjson::Value*> episodes;
  if (request != nullptr && ReadRequest(document, spell, episodes)) {
    const std::string group = document["Group"].GetString();
    Dawdle(Text(*spell, "Id"));
    if (group == "APC") {
      WriteApc(writer, *spell, episodes);
    } else if (group == "NAC") {
      WriteNac(writer, *spell, episodes);
    } else {
      WritePluginError(writer, "Unknown grouping method, please use APC/NAC");
      writer.Key("Episodes");
      writer.StartArray();
      for (const rapidjson::Value* episode : episodes) {
        writer.StartObject();
        WriteEpisodeId(writer, *episode);
        writer.Key("Success");
        writer.Bool(false);
        writer.EndObject();
      }
      writer.EndArray();
    }
  }
  writer.EndObject();
  return stream.Finish();
}

uint32_t CS_GetSchema(char* buffer, uint32_t bufferSize) {
  CountingStream stream(buffer, buffer == nullptr ? 0 : bufferSize);
  std::string modes;
  for (const char* mode :
       {R"json("Name":"APC","Description":"Admitted Patient Care (APC)",)json"
        R"("MaxEpisodes":87,"HideSpellOutput":false,)",
        R"json("Name":"NAC","Description":"Non-Admitted Consultations (NAC)",)json"
        R"("MaxEpisodes":1,"HideSpellOutput":true,)"}) {
    if (!modes.empty()) modes += ',';
    modes += std::string("{") + mode +
             R"("InputSpellFields":[{"Name":"Id","Type":"string","required":"true",)"
             R"("persistOnCopy":"true"}],"InputEpisodeFields":[{"Name":"Id","Type":"string"}],)"
             R"("OutputSpellFields":[{"Name":"Id","Type":"string"},)"
             R"({"Name":"Errors","Type":"errorarray"}],)"
             R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},)"
             R"({"Name":"Errors","Type":"errorarray"}]})";
  }
  const std::string schema = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},)"
                             R"("SpellEpisode":{"Modes":[)" +
                             modes + "]}}";
  for (char c : schema) stream.Put(c);
  return stream.Finish();
}

}  // extern "C"
