#ifndef KELDA_TOOLS_KELDA_DATA_DATA_TEXT_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_TEXT_H_

#include <string>

namespace kelda_tool {

// How the data tools judge and show deciphered text.

// `text` as it can be shown on one line: bytes other than printable ASCII
// (a wrong key or a cut file gives plenty) as \xNN, a backslash as \x5C.
std::string Printable(const std::string& text);

// Whether `text` reads as CSV text: printable ASCII, tabs, line ends and
// well-formed UTF-8 (a sequence cut by the end of `text` is allowed, as
// `text` may be the start of a file). Noise from a wrong key fails this
// within a few bytes.
bool LooksLikeText(const std::string& text);

// The UTF-8 byte-order mark that spreadsheets put first in "CSV UTF-8".
bool StartsWithByteOrderMark(const std::string& text);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_TEXT_H_
