#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_

#include <string>

namespace kelda_tool {

// The request `kelda group` would send for spell `spellId` of an extract,
// read with its own readers: a CSV extract (by its name, as `kelda group`
// chooses) gathers the rows of that "SpellId" wherever they stand in the
// file, with `kelda group`'s column mapping and "Group" `mode` (APC when
// empty); a JSON-lines extract gives the first line whose spell has that
// "Id", its "Group" replaced by `mode` when given. False, with `error` set,
// when the extract cannot be read or holds no such spell.
bool SpellRequestFromExtract(const std::string& path, const std::string& spellId,
                             const std::string& mode, std::string& request, std::string& error);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXTRACT_SPELL_H_
