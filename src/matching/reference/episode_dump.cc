/*
 * Writes an episode's values, lists, errors and success flag into one text through a string
 * stream, leaving the episode unchanged.
 */
#include "matching/reference/episode_dump.h"

#include <sstream>

namespace kelda {

std::string DumpEpisode(const FieldRecord& episode) {
  std::ostringstream out;
  out << "values:";
  for (const auto& [name, value] : episode.AllValues()) out << " " << name << "=" << value;
  out << "\nlists:";
  for (const auto& [name, list] : episode.AllLists()) {
    out << " " << name << "=[";
    // A comma follows each value, so an empty list prints as [] and a list of one empty string as
    // [,].
    for (const FieldValue& value : list) out << value << ",";
    out << "]";
  }
  out << "\nerrors:";
  for (const FieldError& error : episode.errors) {
    out << " {" << error.field << "|" << error.text << "|" << error.index << "|" << error.code
        << "|" << static_cast<int>(error.section) << "}";
  }
  out << "\nsuccess=" << episode.success;
  return out.str();
}

}  // namespace kelda
