#include "protocol/response_writer.h"

#include "model/error_messages.h"
#include "model/field_names.h"
#include "model/field_tables.h"

namespace kelda {
namespace {

void WriteKey(JsonWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

// A free-text error carries its own message and no value or index. The
// section is written only when it differs from the list's own section.
void WriteError(const FieldError& error, ErrorSection listSection, JsonWriter& writer) {
  static const std::string kEmpty;
  const bool freeText = error.code == kFreeTextCode;
  writer.StartObject();
  writer.Key("Field");
  WriteString(writer, error.field);
  writer.Key("Message");
  if (freeText) {
    WriteString(writer, error.text);
  } else {
    writer.String(ErrorMessage(error.code));
  }
  writer.Key("Value");
  WriteString(writer, freeText ? kEmpty : error.text);
  writer.Key("Index");
  WriteString(writer, freeText ? kEmpty : error.index);
  if (error.section != listSection) {
    writer.Key("Section");
    writer.String(ErrorSectionName(error.section));
  }
  writer.EndObject();
}

void WriteErrors(const std::vector<FieldError>& errors, ErrorSection listSection,
                 JsonWriter& writer) {
  if (errors.empty()) return;
  writer.Key("Errors");
  writer.StartArray();
  for (const auto& error : errors) WriteError(error, listSection, writer);
  writer.EndArray();
}

void WriteFields(const std::vector<std::string>& names, const FieldRecord& record,
                 JsonWriter& writer) {
  for (const auto& name : names) WriteField(name, record, writer);
}

}  // namespace

void WriteField(std::string_view name, const FieldRecord& record, JsonWriter& writer) {
  switch (FieldTypeOf(name)) {
    case FieldType::String:
      if (const std::string* value = record.FindValue(name)) {
        WriteKey(writer, name);
        WriteString(writer, *value);
      }
      break;
    case FieldType::StringArray:
      if (const std::vector<std::string>* list = record.FindList(name)) {
        WriteKey(writer, name);
        writer.StartArray();
        for (const auto& item : *list) WriteString(writer, item);
        writer.EndArray();
      }
      break;
    case FieldType::None:
      break;
  }
}

void WriteResponseMembers(const Spell& spell, const Request& request, const OutputFields* grouped,
                          JsonWriter& writer) {
  writer.Key("Success");
  writer.Bool(spell.resultRecord->success);
  WriteErrors(spell.fields.errors, ErrorSection::Spell, writer);
  if (grouped != nullptr) {
    WriteField(field_names::kId, spell.fields, writer);
    WriteFields(*grouped->spellFields, *spell.resultRecord, writer);
    WriteFields(request.extraSpellItems, *spell.resultRecord, writer);
  }
  writer.Key("Episodes");
  writer.StartArray();
  for (const auto& episode : spell.episodes) {
    writer.StartObject();
    WriteField(field_names::kId, episode, writer);
    writer.Key("Success");
    writer.Bool(episode.success);
    WriteErrors(episode.errors, ErrorSection::Episode, writer);
    if (grouped != nullptr) {
      WriteFields(*grouped->episodeFields, episode, writer);
      WriteFields(request.extraEpisodeItems, episode, writer);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace kelda
