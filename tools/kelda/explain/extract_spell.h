#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_

#include <string>

namespace kelda_tool {

// The request `kelda group` would send for spell `spellId` of an extract,
// read with its own readers and input plan (format, mode and column mapping
// chosen as `kelda group` chooses them; `mode` is --mode, may be empty;
// `schemaText` the prepared plug-in's schema). A CSV extract gathers the
// rows of that "SpellId" wherever they stand in the file; a JSON-lines one
// gives the first line whose spell has that "Id". False, with `error` set,
// when the extract cannot be read or holds no such spell; the reader's own
// messages go to standard error.
bool SpellRequestFromExtract(const std::string& path, const std::string& spellId,
                             const std::string& mode, const std::string& schemaText,
                             std::string& request, std::string& error);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_
