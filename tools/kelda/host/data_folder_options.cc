/*
 * Declares the data folder options on a subcommand and binds them to the caller's
 * DataFolderRequest, which CLI11 fills during parsing; the request must therefore outlive the
 * parse.
 */
#include "data_folder_options.h"

#include "platform.h"

namespace kelda_tool {

const char* const kDataKeyHelp =
    "The data key: the first line of --key-file FILE, else the environment variable\n"
    "KELDA_DATA_KEY when set and not empty, else the default data key; never taken\n"
    "from the command line, never printed.";

void AddDataFolderOptions(CLI::App& command, DataFolderRequest& request) {
  command.add_option("--data", request.directory, "Folder holding the six enciphered data files")
      ->required()
      ->type_name("DIR");
  command.add_option("--key-file", request.keyFile, "File whose first line is the data key")
      ->check(
          [](const std::string& path) {
            return StatPath(path).kind == PathKind::kRegular ? std::string()
                                                             : "File does not exist: " + path;
          },
          "")
      ->type_name("FILE");
  command.add_flag("--allow-incomplete-data", request.allowIncomplete,
                   "Run on a data folder whose files stop early or lack validation lists, "
                   "with a warning");
}

}  // namespace kelda_tool
