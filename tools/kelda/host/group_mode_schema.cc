/*
 * Turns the plug-in's JSON schema document into per-mode field lists and answers lookups over
 * them. Read descends level by level through Member, which yields null for a missing name or a
 * non-object parent, so each level is checked before it is used. The lookups scan linearly, and
 * the group-wide ones ask each mode in turn until one says yes. Pointers from Find point into the
 * schema's own vectors and last only while those stay unchanged.
 */
#include "group_mode_schema.h"

#include <rapidjson/document.h>

namespace kelda_tool {
namespace {

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

bool TextIs(const rapidjson::Value* value, const char* text) {
  return value != nullptr && value->IsString() && std::string(value->GetString()) == text;
}

}  // namespace

const SchemaField* ModeSchema::Find(const std::string& field) const {
  for (const SchemaField& known : episodeFields) {
    if (known.name == field) return &known;
  }
  return nullptr;
}

const ModeSchema* GroupSchema::Find(const std::string& mode) const {
  for (const ModeSchema& known : modes) {
    if (known.name == mode) return &known;
  }
  return nullptr;
}

bool GroupSchema::IsList(const std::string& field) const {
  for (const ModeSchema& mode : modes) {
    const SchemaField* known = mode.Find(field);
    if (known != nullptr && known->list) return true;
  }
  return false;
}

// A default of "05" counts, while a lone "0" does not, since it is one character long.
bool GroupSchema::HasLeadingZeros(const std::string& field) const {
  for (const ModeSchema& mode : modes) {
    const SchemaField* known = mode.Find(field);
    if (known != nullptr && known->leadingZeros()) return true;
  }
  return false;
}

bool GroupSchema::Read(const std::string& text, GroupSchema& schema, std::string& error) {
  // Cleared first, so a reused schema keeps no old modes and a failed read leaves it empty.
  schema = GroupSchema();
  rapidjson::Document document;
  document.Parse(text.c_str());
  const rapidjson::Value* spellEpisode =
      document.HasParseError() ? nullptr : Member(document, "SpellEpisode");
  const rapidjson::Value* modes = spellEpisode ? Member(*spellEpisode, "Modes") : nullptr;
  if (modes == nullptr || !modes->IsArray()) {
    error = "the plug-in's schema document has no \"SpellEpisode\" \"Modes\"";
    return false;
  }
  for (const auto& mode : modes->GetArray()) {
    const rapidjson::Value* name = Member(mode, "Name");
    if (name == nullptr || !name->IsString()) continue;
    ModeSchema entry;
    entry.name = name->GetString();
    const rapidjson::Value* limit = Member(mode, "MaxEpisodes");
    // Zero, a negative number or a quoted "500" leaves maxEpisodes at 0, meaning no limit.
    if (limit != nullptr && limit->IsInt64() && limit->GetInt64() > 0) {
      entry.maxEpisodes = limit->GetInt64();
    }
    const rapidjson::Value* fields = Member(mode, "InputEpisodeFields");
    if (fields != nullptr && fields->IsArray()) {
      for (const auto& field : fields->GetArray()) {
        const rapidjson::Value* fieldName = Member(field, "Name");
        if (fieldName == nullptr || !fieldName->IsString()) continue;
        SchemaField known;
        known.name = fieldName->GetString();
        known.list = TextIs(Member(field, "Type"), "stringarray");
        // Attributes are compared as strings: the text "true" sets the flag, a JSON boolean true
        // does not.
        known.required = TextIs(Member(field, "required"), "true");
        known.uppercase = TextIs(Member(field, "uppercase"), "true");
        const rapidjson::Value* value = Member(field, "default");
        if (value != nullptr && value->IsString()) known.defaultValue = value->GetString();
        entry.episodeFields.push_back(std::move(known));
      }
    }
    // A named mode is kept even without a field array.
    schema.modes.push_back(std::move(entry));
  }
  return true;
}

}  // namespace kelda_tool
