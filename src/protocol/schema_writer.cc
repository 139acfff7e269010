/*
 * Builds a JSON document describing a set of modes, streaming it into a fixed buffer without
 * building a tree first. WriteSchema opens the document, writes its header and hands each mode to
 * WriteMode, which writes the settings and then four field arrays. All the helpers share one
 * writer, so each must close what it opens. Field types and attributes are looked up by name,
 * except for the built-in entries, whose text is fixed here.
 */
#include "protocol/schema_writer.h"

#include "model/field_tables.h"
#include "protocol/json_writer.h"

namespace kelda {
namespace {

// A name with no known type is still published, as "default", because None breaks out of the
// switch to the last return.
const char* TypeName(FieldType type) {
  switch (type) {
    case FieldType::String:
      return "string";
    case FieldType::StringArray:
      return "stringarray";
    case FieldType::None:
      break;
  }
  return "default";
}

// For entries whose type is given by the caller: "errorarray" is not a type that TypeName can
// return.
void WriteFixedField(JsonWriter& writer, const char* name, const char* type) {
  writer.StartObject();
  writer.Key("Name");
  writer.String(name);
  writer.Key("Type");
  writer.String(type);
  writer.EndObject();
}

// "Name", "Type", then for input fields the published attributes.
void WriteNamedField(JsonWriter& writer, const char* mode, const std::string& name,
                     bool withAttributes) {
  writer.StartObject();
  writer.Key("Name");
  WriteString(writer, name);
  writer.Key("Type");
  writer.String(TypeName(FieldTypeOf(name)));
  if (withAttributes) {
    // The lookup takes the mode as well as the name, so attributes belong to a field within one
    // mode.
    AttributeList attributes = FieldAttributesFor(mode, name);
    for (size_t i = 0; i < attributes.size; ++i) {
      writer.Key(attributes.items[i].name);
      writer.String(attributes.items[i].value);
    }
  }
  writer.EndObject();
}

// All four list pointers are dereferenced unchecked and must be set; an empty list still gives an
// array with its built-in entries.
void WriteMode(JsonWriter& writer, const ModeSchema& mode) {
  writer.StartObject();
  writer.Key("Name");
  writer.String(mode.name);
  writer.Key("Description");
  writer.String(mode.description);
  writer.Key("MaxEpisodes");
  writer.Int(mode.maxEpisodes);
  writer.Key("HideSpellOutput");
  writer.Bool(mode.hideSpellOutput);

  // This Id is spelled out because it carries two attributes, which WriteFixedField cannot write.
  // Their values are the string "true", not JSON booleans.
  writer.Key("InputSpellFields");
  writer.StartArray();
  writer.StartObject();
  writer.Key("Name");
  writer.String("Id");
  writer.Key("Type");
  writer.String("string");
  writer.Key("required");
  writer.String("true");
  writer.Key("persistOnCopy");
  writer.String("true");
  writer.EndObject();
  for (const auto& name : *mode.inputSpellFields) WriteNamedField(writer, mode.name, name, true);
  writer.EndArray();

  writer.Key("InputEpisodeFields");
  writer.StartArray();
  WriteFixedField(writer, "Id", "string");
  for (const auto& name : *mode.inputEpisodeFields) WriteNamedField(writer, mode.name, name, true);
  writer.EndArray();

  // The two arrays are parallel: keys[i] names the list in outputs[i].
  const std::vector<std::string>* outputs[] = {mode.outputSpellFields, mode.outputEpisodeFields};
  const char* keys[] = {"OutputSpellFields", "OutputEpisodeFields"};
  for (int i = 0; i < 2; ++i) {
    writer.Key(keys[i]);
    writer.StartArray();
    WriteFixedField(writer, "Id", "string");
    WriteFixedField(writer, "Errors", "errorarray");
    for (const auto& name : *outputs[i]) WriteNamedField(writer, mode.name, name, false);
    writer.EndArray();
  }
  writer.EndObject();
}

}  // namespace

uint32_t WriteSchema(const std::vector<ModeSchema>& modes, char* buffer, uint32_t bufferSize) {
  FixedBufferStream stream(buffer, bufferSize);
  JsonWriter writer(stream);
  writer.StartObject();
  writer.Key("SchemaHeader");
  writer.StartObject();
  writer.Key("Format");
  writer.String("SpellEpisode");
  writer.Key("Version");
  writer.String("1.4");
  writer.EndObject();
  writer.Key("SpellEpisode");
  writer.StartObject();
  writer.Key("Modes");
  writer.StartArray();
  for (const auto& mode : modes) WriteMode(writer, mode);
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  // Read after the outermost object is closed, so that the closing braces are counted.
  return stream.count();
}

}  // namespace kelda
