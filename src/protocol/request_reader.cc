#include "protocol/request_reader.h"

#include <cstring>
#include <string_view>

#include <rapidjson/document.h>

#include "protocol/throwing_json_allocator.h"

namespace kelda {
namespace {

// Strings are taken up to their first NUL, as NUL-terminated texts.
std::string TextOf(const JsonValue& value) { return std::string(value.GetString()); }

// String member: single value (last one wins). Array member: its string
// elements appended to the list of that name. Anything else is ignored.
void FillMember(FieldRecord& record, const JsonValue& name, const JsonValue& value) {
  const std::string_view field(name.GetString());
  if (value.IsString()) {
    record.SetValue(field, TextOf(value));
  } else if (value.IsArray()) {
    // Only a string element creates the list.
    std::vector<std::string>* list = nullptr;
    for (const auto& element : value.GetArray()) {
      if (!element.IsString()) continue;
      if (list == nullptr) list = &record.TakeList(field);
      list->push_back(TextOf(element));
    }
  }
}

void FillRecord(FieldRecord& record, const JsonValue& object) {
  for (const auto& member : object.GetObject()) FillMember(record, member.name, member.value);
}

bool IsEpisodesMember(const JsonValue& name) {
  return std::strncmp(name.GetString(), "Episodes", 8) == 0;
}

std::vector<std::string> StringElements(const JsonValue& root, const char* name) {
  std::vector<std::string> items;
  auto it = root.FindMember(name);
  if (it == root.MemberEnd() || !it->value.IsArray()) return items;
  for (const auto& element : it->value.GetArray()) {
    if (element.IsString()) items.push_back(TextOf(element));
  }
  return items;
}

}  // namespace

bool ReadRequest(const char* text, Request& request, Spell& spell) {
  if (text == nullptr) return false;
  JsonDocument document;
  document.Parse<rapidjson::kParseIterativeFlag>(text);
  if (document.HasParseError() || !document.IsObject()) return false;

  auto group = document.FindMember("Group");
  if (group == document.MemberEnd() || !group->value.IsString()) return false;
  auto spellMember = document.FindMember("Spell");
  if (spellMember == document.MemberEnd() || !spellMember->value.IsObject()) return false;

  const JsonValue& spellObject = spellMember->value;
  for (const auto& member : spellObject.GetObject()) {
    if (!IsEpisodesMember(member.name)) continue;
    if (!member.value.IsArray()) return false;
    for (const auto& episode : member.value.GetArray()) {
      if (!episode.IsObject()) return false;
    }
  }

  request.group = TextOf(group->value);
  request.extraSpellItems = StringElements(document, "ExtraSpellItems");
  request.extraEpisodeItems = StringElements(document, "ExtraEpisodeItems");
  for (const auto& member : spellObject.GetObject()) {
    if (IsEpisodesMember(member.name)) {
      for (const auto& episode : member.value.GetArray()) {
        spell.episodes.emplace_back();
        FillRecord(spell.episodes.back(), episode);
      }
    } else {
      FillMember(spell.fields, member.name, member.value);
    }
  }
  return true;
}

}  // namespace kelda
