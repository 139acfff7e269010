#ifndef KELDA_REFDATA_DATA_FILE_CODEC_H_
#define KELDA_REFDATA_DATA_FILE_CODEC_H_

#include <string>

namespace kelda {

// Whole-text encipherment of a data file, for the data tool and tests; the
// plug-in itself only deciphers, just ahead of the rows it reads (DecipheredCsv).

// The byte that fills the last 8-byte block. A quote character adds nothing
// to any field: after a final line feed the filler makes a row of one empty
// field, which the reader drops at the end of the data, and after an
// unterminated last row it leaves that row as it was.
inline constexpr char kBlockFiller = '"';

// Pads `text` with kBlockFiller to whole blocks and enciphers it in the
// data-file layout. `key` must not be empty.
std::string EncipherDataText(const std::string& text, const std::string& key);

// Deciphers whole blocks (a partial final block is dropped) and removes
// filler that follows the last line feed. `key` must not be empty.
std::string DecipherDataText(const std::string& data, const std::string& key);

// True when the enciphered file's last 8-byte block `lastBlock` deciphers
// to the end of a whole file: a line feed followed by filler only (at most
// 7 bytes). A copy cut on a block boundary while it was being replaced
// usually ends in the middle of a row instead, which loads without a word.
// False also for a block of another size or an unusable key.
bool LastBlockEndsTheText(const std::string& lastBlock, const std::string& key);

}  // namespace kelda

#endif  // KELDA_REFDATA_DATA_FILE_CODEC_H_
