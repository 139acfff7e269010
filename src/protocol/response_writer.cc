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
  if (freeText) {
    writer.String("", 0);
  } else {
    WriteString(writer, error.text);
  }
  writer.Key("Index");
  if (freeText) {
    writer.String("", 0);
  } else {
    WriteString(writer, error.index);
  }
  if (error.section != listSection) {
    writer.Key("Section");
    writer.String(ErrorSectionName(error.section));
  }
  writer.EndObject();
}

void WriteErrors(const std::pmr::vector<FieldError>& errors, ErrorSection listSection,
                 JsonWriter& writer) {
  if (errors.empty()) return;
  writer.Key("Errors");
  writer.StartArray();
  for (const auto& error : errors) WriteError(error, listSection, writer);
  writer.EndArray();
}

void WriteTypedField(std::string_view name, FieldType type, const FieldRecord& record,
                     JsonWriter& writer) {
  switch (type) {
    case FieldType::String:
      if (const FieldValue* value = record.FindValue(name)) {
        WriteKey(writer, name);
        WriteString(writer, *value);
      }
      break;
    case FieldType::StringArray:
      if (const FieldList* list = record.FindList(name)) {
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

// Field names with their types, looked up once per response; names without
// a type are dropped, since they write nothing in any record.
struct TypedName {
  std::string_view name;
  FieldType type;
};
using TypedNames = std::pmr::vector<TypedName>;

template <typename Names>
void AppendTypedNames(const Names& names, TypedNames& typed) {
  for (const auto& name : names) {
    const FieldType type = FieldTypeOf(name);
    if (type != FieldType::None) typed.push_back(TypedName{name, type});
  }
}

void WriteFields(const TypedNames& names, const FieldRecord& record, JsonWriter& writer) {
  for (const TypedName& name : names) WriteTypedField(name.name, name.type, record, writer);
}

}  // namespace

void WriteField(std::string_view name, const FieldRecord& record, JsonWriter& writer) {
  WriteTypedField(name, FieldTypeOf(name), record, writer);
}

void WriteResponseMembers(const Spell& spell, const Request& request, const OutputFields* grouped,
                          JsonWriter& writer) {
  writer.Key("Success");
  writer.Bool(spell.resultRecord->success);
  WriteErrors(spell.fields.errors, ErrorSection::Spell, writer);
  TypedNames episodeOutputs(spell.memory());
  if (grouped != nullptr) {
    WriteField(field_names::kId, spell.fields, writer);
    TypedNames spellOutputs(spell.memory());
    AppendTypedNames(*grouped->spellFields, spellOutputs);
    AppendTypedNames(request.extraSpellItems, spellOutputs);
    WriteFields(spellOutputs, *spell.resultRecord, writer);
    // The mode's episode fields, then the extra items, as one list for
    // every episode.
    AppendTypedNames(*grouped->episodeFields, episodeOutputs);
    AppendTypedNames(request.extraEpisodeItems, episodeOutputs);
  }
  writer.Key("Episodes");
  writer.StartArray();
  for (const auto& episode : spell.episodes) {
    writer.StartObject();
    WriteField(field_names::kId, episode, writer);
    writer.Key("Success");
    writer.Bool(episode.success);
    WriteErrors(episode.errors, ErrorSection::Episode, writer);
    WriteFields(episodeOutputs, episode, writer);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace kelda
