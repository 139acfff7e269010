/*
 * Compresses a string in memory with a single deflate call, which needs the output sized by
 * deflateBound beforehand and cut to the bytes written afterwards.
 */
#ifndef KELDA_TESTS_TOOLS_GZIPPED_TEXT_H_
#define KELDA_TESTS_TOOLS_GZIPPED_TEXT_H_

#include <zlib.h>

#include <string>

namespace kelda_tool {

// `text` as one gzip member, for tests of compressed inputs.
inline std::string Gzipped(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer.
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace kelda_tool

#endif  // KELDA_TESTS_TOOLS_GZIPPED_TEXT_H_
