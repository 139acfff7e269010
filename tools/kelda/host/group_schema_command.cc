/*
 * Parsing the subcommand only fills the options and stores a handler in `run`; the work happens
 * when that handler is called. It prepares the data folder first, then fetches the schema text,
 * indents it on request and writes it to standard output with a final newline.
 */
#include "group_schema_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "data_folder_options.h"
#include "group_data_folder.h"
#include "group_plugin_host.h"

namespace kelda_tool {
namespace {

struct SchemaOptions {
  DataFolderRequest data;
  bool pretty = false;
};

// Member order is kept, so the indented text lists what the compact one does.
std::string Indented(const std::string& compact) {
  rapidjson::Document document;
  document.Parse(compact.c_str());
  // Text that does not parse is returned as it came, so --pretty still prints it.
  if (document.HasParseError()) return compact;
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  document.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

int RunSchema(const SchemaOptions& options, const DataFolderServices& services) {
  DataFolderState state;
  if (!PrepareDataFolder("kelda schema", options.data, services, state)) return 2;
  std::string schema = SchemaText();
  if (options.pretty) schema = Indented(schema);
  schema += '\n';
  // Buffered output may fail only when flushed, as on a full disk, so both results are checked
  // before the exit status can be 0.
  if (std::fwrite(schema.data(), 1, schema.size(), stdout) != schema.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "kelda schema: writing standard output failed\n");
    return 2;
  }
  return 0;
}

}  // namespace

void RegisterSchemaCommand(CLI::App& app, Handler& run, const DataFolderServices& services) {
  // Shared because the parser writes to these fields and the handler reads them after this
  // function has returned. `run` is held by reference and must outlive parsing.
  auto options = std::make_shared<SchemaOptions>();
  CLI::App* schema = app.add_subcommand("schema", "Print the plug-in's schema document");
  AddDataFolderOptions(*schema, options->data);
  schema->add_flag("--pretty", options->pretty, "Indent the document");
  schema->footer(
      "Examples:\n"
      "  kelda schema --data DIR --pretty\n"
      "  kelda schema --data DIR --key-file release.key > schema.json\n\n"
      "The data folder is checked as `kelda group` checks it.\n"
      "Exit status: 0 success; 2 usage error, or the data folder does not prepare or loads\n"
      "incompletely (--allow-incomplete-data goes on with a warning).\n\n" +
      std::string(kDataKeyHelp));
  schema->callback([&run, options, services] {
    run = [options, services] { return RunSchema(*options, services); };
  });
}

}  // namespace kelda_tool
