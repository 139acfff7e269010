/*
 * Writes the members of a response into an object that the caller has opened and closes
 * afterwards. For a grouped spell, each output name is first resolved to its type and id, and the
 * resulting list is then run against a record: the mode's fields first, the request's extra items
 * after them. A field that a record lacks writes neither key nor value. Without a grouping, no
 * output fields are written, which leaves the success flags, the errors and the episodes with
 * their ids.
 */
#include "protocol/response_writer.h"

#include "model/error_messages.h"
#include "model/field_id.h"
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
  // `text` has two roles: for a free-text error it is the message, for any other code it is the
  // value, and the message is looked up by code. Value and Index are written either way, empty for
  // free text, so a reader finds the same members in every error.
  const bool freeText = error.code == kFreeTextCode;
  writer.StartObject();
  writer.PlainKey("Field");
  WriteString(writer, error.field);
  writer.PlainKey("Message");
  if (freeText) {
    WriteString(writer, error.text);
  } else {
    writer.String(ErrorMessage(error.code));
  }
  writer.PlainKey("Value");
  if (freeText) {
    writer.String("", 0);
  } else {
    WriteString(writer, error.text);
  }
  writer.PlainKey("Index");
  if (freeText) {
    writer.String("", 0);
  } else {
    WriteString(writer, error.index);
  }
  if (error.section != listSection) {
    writer.PlainKey("Section");
    writer.String(ErrorSectionName(error.section));
  }
  writer.EndObject();
}

void WriteErrors(const std::pmr::vector<FieldError>& errors, ErrorSection listSection,
                 JsonWriter& writer) {
  // Without errors the member is left out altogether, not written as an empty array.
  if (errors.empty()) return;
  writer.PlainKey("Errors");
  writer.StartArray();
  for (const auto& error : errors) WriteError(error, listSection, writer);
  writer.EndArray();
}

// A field known by id is reached without comparing names.
struct OutputName {
  std::string_view name;
  FieldType type;
  bool known;
  FieldId id;
};

// For an unknown name `known` is false and `id` keeps its initial kId, which means nothing then,
// so test `known` before using it. The result only views the characters of `name`, which must
// outlive it.
OutputName OutputNameOf(std::string_view name) {
  OutputName output{name, FieldTypeOf(name), false, FieldId::kId};
  output.known = FindFieldId(name, &output.id);
  return output;
}

const FieldValue* FindValueOf(const OutputName& output, const FieldRecord& record) {
  return output.known ? record.FindValue(output.id) : record.FindValue(output.name);
}

const FieldList* FindListOf(const OutputName& output, const FieldRecord& record) {
  return output.known ? record.FindList(output.id) : record.FindList(output.name);
}

// Known names are letters and digits, so none needs an escape.
constexpr bool KnownNamesArePlain() {
  for (std::string_view name : kFieldNames) {
    for (char c : name) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!plain) return false;
    }
  }
  return true;
}
// PlainKey copies without escaping, so a quotation mark in a known name would break the JSON. The
// check is stricter than JSON needs: a name such as `A_B` stops the build too.
static_assert(KnownNamesArePlain(), "a known name is written as a plain key");

void WriteFieldKey(const OutputName& output, JsonWriter& writer) {
  if (output.known) {
    writer.PlainKey(output.name);
  } else {
    // A name without an id is not covered by the compile-time check, so it takes the path that
    // escapes.
    WriteKey(writer, output.name);
  }
}

void WriteTypedField(const OutputName& output, const FieldRecord& record, JsonWriter& writer) {
  switch (output.type) {
    case FieldType::String:
      if (const FieldValue* value = FindValueOf(output, record)) {
        WriteFieldKey(output, writer);
        WriteString(writer, *value);
      }
      break;
    case FieldType::StringArray:
      // A list that is present but empty still writes its key and `[]`; only an absent list writes
      // nothing.
      if (const FieldList* list = FindListOf(output, record)) {
        WriteFieldKey(output, writer);
        writer.StartArray();
        for (const auto& item : *list) WriteString(writer, item);
        writer.EndArray();
      }
      break;
    case FieldType::None:
      break;
  }
}

// Output field names with their types and ids, looked up once per
// response; names without a type are dropped, since they write nothing in
// any record.
using OutputNames = std::pmr::vector<OutputName>;

template <typename Names>
void AppendOutputNames(const Names& names, OutputNames& outputs) {
  // Order and duplicates are kept: a typed name that stands in both the mode's list and the extra
  // items is written twice.
  for (const auto& name : names) {
    const OutputName output = OutputNameOf(name);
    if (output.type != FieldType::None) outputs.push_back(output);
  }
}

void WriteFields(const OutputNames& names, const FieldRecord& record, JsonWriter& writer) {
  for (const OutputName& name : names) WriteTypedField(name, record, writer);
}

}  // namespace

// Resolves the name on every call; for many records, resolve once and use WriteFields, as the
// episodes below do.
void WriteField(std::string_view name, const FieldRecord& record, JsonWriter& writer) {
  WriteTypedField(OutputNameOf(name), record, writer);
}

void WriteResponseMembers(const Spell& spell, const Request& request, const OutputFields* grouped,
                          JsonWriter& writer) {
  writer.PlainKey("Success");
  // The success flag and the output fields come from the result record, while the errors and the
  // id come from the spell's own fields.
  writer.Bool(spell.resultRecord->success);
  WriteErrors(spell.fields.errors, ErrorSection::Spell, writer);
  const OutputName id = OutputNameOf(field_names::kId);
  // Stays empty without a grouping, so the episode loop needs no case of its own for that.
  OutputNames episodeOutputs(spell.memory());
  if (grouped != nullptr) {
    WriteTypedField(id, spell.fields, writer);
    OutputNames spellOutputs(spell.memory());
    // An upper bound, since names without a type are dropped: 10 mode fields and 3 extra items
    // reserve 13 places, and the vector never has to grow.
    spellOutputs.reserve(grouped->spellFields->size() + request.extraSpellItems.size());
    AppendOutputNames(*grouped->spellFields, spellOutputs);
    AppendOutputNames(request.extraSpellItems, spellOutputs);
    WriteFields(spellOutputs, *spell.resultRecord, writer);
    // The mode's episode fields, then the extra items, as one list for
    // every episode.
    episodeOutputs.reserve(grouped->episodeFields->size() + request.extraEpisodeItems.size());
    AppendOutputNames(*grouped->episodeFields, episodeOutputs);
    AppendOutputNames(request.extraEpisodeItems, episodeOutputs);
  }
  writer.PlainKey("Episodes");
  writer.StartArray();
  for (const auto& episode : spell.episodes) {
    writer.StartObject();
    WriteTypedField(id, episode, writer);
    writer.PlainKey("Success");
    writer.Bool(episode.success);
    WriteErrors(episode.errors, ErrorSection::Episode, writer);
    WriteFields(episodeOutputs, episode, writer);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace kelda
