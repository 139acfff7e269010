// A stand-in for the plug-in behind the same C API, so that the end-to-end
// tests drive the batch mechanics of `kelda group` (ordering across
// threads, buffer growth, malformed lines, CSV reading) whatever the state
// of the real grouping. Its answers follow the response layout of the real
// plug-in, with made-up values:
//   - not an object with a string "Group": "{}";
//   - a "Group" other than "APC"/"NAC": the unknown-method error;
//   - otherwise every episode succeeds unless its "Age" is blank, its
//     "ServiceLine" is its "Diagnosis" list, its "DominantServiceLine" is
//     "SL" and the group; a spell member "Pad" (a decimal text) adds a
//     member of that many characters, to force large responses.
// CS_Prepare succeeds for a folder given with its trailing separator that
// holds a file "stand-in.ready".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

std::string Text(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return std::string();
  return found->value.GetString();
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

void WriteEpisode(const rapidjson::Value& episode, bool grouped, const std::string& group,
                  Writer& writer) {
  writer.Key("Id");
  writer.String(Text(episode, "Id").c_str());
  auto age = episode.FindMember("Age");
  bool blankAge =
      age == episode.MemberEnd() || !age->value.IsString() || age->value.GetStringLength() == 0;
  writer.Key("Success");
  writer.Bool(grouped && !blankAge);
  if (!grouped) return;
  if (blankAge) {
    writer.Key("Errors");
    writer.StartArray();
    writer.StartObject();
    writer.Key("Field");
    writer.String("Age");
    writer.Key("Message");
    writer.String("is blank");
    writer.Key("Value");
    writer.String("");
    writer.Key("Index");
    writer.String("");
    writer.EndObject();
    writer.EndArray();
    return;
  }
  writer.Key("DominantNpoc");
  writer.String("NP");
  writer.Key("DominantServiceLine");
  writer.String(("SL" + group).c_str());
  writer.Key("ServiceLine");
  writer.StartArray();
  auto diagnoses = episode.FindMember("Diagnosis");
  if (diagnoses != episode.MemberEnd() && diagnoses->value.IsArray()) {
    for (const auto& code : diagnoses->value.GetArray()) {
      if (code.IsString()) writer.String(code.GetString());
    }
  }
  writer.EndArray();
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
  if (request != nullptr && !document.HasParseError() && document.IsObject() &&
      document.HasMember("Group") && document["Group"].IsString()) {
    std::string group = document["Group"].GetString();
    bool grouped = group == "APC" || group == "NAC";
    static const rapidjson::Value kNoSpell(rapidjson::kObjectType);
    auto found = document.FindMember("Spell");
    const rapidjson::Value& spell =
        found != document.MemberEnd() && found->value.IsObject() ? found->value : kNoSpell;
    Dawdle(Text(spell, "Id"));
    writer.Key("Success");
    writer.Bool(grouped);
    if (!grouped) {
      writer.Key("Errors");
      writer.StartArray();
      writer.StartObject();
      writer.Key("Field");
      writer.String("PLUGIN");
      writer.Key("Message");
      writer.String("Unknown grouping method, please use APC/NAC");
      writer.Key("Value");
      writer.String("");
      writer.Key("Index");
      writer.String("");
      writer.Key("Section");
      writer.String("episode");
      writer.EndObject();
      writer.EndArray();
    } else {
      writer.Key("Id");
      writer.String(Text(spell, "Id").c_str());
      writer.Key("DominantServiceLine");
      writer.String(("SL" + group).c_str());
      std::string pad = Text(spell, "Pad");
      if (!pad.empty()) {
        writer.Key("Pad");
        writer.String(std::string(std::strtoul(pad.c_str(), nullptr, 10), 'x').c_str());
      }
    }
    writer.Key("Episodes");
    writer.StartArray();
    auto episodes = spell.FindMember("Episodes");
    if (episodes != spell.MemberEnd() && episodes->value.IsArray()) {
      for (const auto& episode : episodes->value.GetArray()) {
        if (!episode.IsObject()) continue;
        writer.StartObject();
        WriteEpisode(episode, grouped, group, writer);
        writer.EndObject();
      }
    }
    writer.EndArray();
  }
  writer.EndObject();
  return stream.Finish();
}

uint32_t CS_GetSchema(char* buffer, uint32_t bufferSize) {
  CountingStream stream(buffer, buffer == nullptr ? 0 : bufferSize);
  const char* schema =
      "{\"SchemaHeader\":{\"Format\":\"SpellEpisode\",\"Version\":\"1.4\"},"
      "\"SpellEpisode\":{\"Modes\":[{\"Name\":\"APC\",\"MaxEpisodes\":87}]}}";
  for (const char* c = schema; *c != '\0'; ++c) stream.Put(*c);
  return stream.Finish();
}

}  // extern "C"
