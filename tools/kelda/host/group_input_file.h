#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "group_read_buffer.h"

namespace kelda_tool {

// What the readers of `kelda group` read from: an input, or a text in
// memory (the start of an input looked at before it is read).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes; 0 at the end.
  virtual std::size_t Read(char* data, std::size_t size) = 0;
  // Goes back to `offset` bytes from the start, when the source can; false
  // (and nothing changed) when it cannot.
  virtual bool Rewind(std::uint64_t offset) {
    (void)offset;
    return false;
  }
};

// A text in memory, read once.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  std::size_t Read(char* data, std::size_t size) override;
  bool Rewind(std::uint64_t offset) override;

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// One input of `kelda group`: a file, or standard input for "-". Read in
// chunks, never whole. Gzip data (a ".gz" file, or any input that begins
// with the gzip signature) is decompressed as it is read; a UTF-8
// byte-order mark at the start is dropped; an input that begins with a
// UTF-16 or UTF-32 byte-order mark is refused when opened, with the command
// that converts it. Not copyable; closes what it opened.
class InputFile : public ByteSource {
 public:
  InputFile();
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` ("-" for standard input). On failure returns false and
  // `error` holds the reason.
  bool Open(const std::string& path, std::string& error);

  // Reads up to `size` bytes of the (decompressed) text; 0 at the end or on
  // a failure (see failed()).
  std::size_t Read(char* data, std::size_t size) override;
  // A file opened by its path can go back (a gzip file is read again from
  // its start); standard input and pipes cannot.
  bool Rewind(std::uint64_t offset) override;

  // The next `size` bytes (fewer at the end) without consuming them: the
  // following reads return them again. For looking at the start of an input
  // that cannot be opened twice, such as standard input.
  std::string Peek(std::size_t size);
  // Like Peek, up to the end of the `lines`-th line that is not blank (or
  // the end of the input, or `maxBytes`). Reads no further than that, so on
  // a pipe it waits only for those lines.
  std::string PeekLines(std::size_t lines, std::size_t maxBytes);

  // The name used in messages: the path, or "<stdin>".
  const std::string& name() const { return name_; }
  // A read error, or compressed data that do not decompress.
  bool failed() const;
  // Why it failed: "read error", "corrupt gzip data ...".
  std::string failure() const;
  // Bytes taken from the file itself (compressed bytes for gzip), for
  // progress against KnownSize.
  std::uint64_t bytesRead() const { return bytesRead_; }
  bool compressed() const { return inflater_ != nullptr; }

  // Size in bytes of a regular file; -1 when not known (standard input, a pipe).
  static std::int64_t KnownSize(const std::string& path);

 private:
  class Inflater;

  bool OpenStream(const std::string& path, std::string& error);
  std::size_t ReadDecoded(char* data, std::size_t size);
  std::size_t ReadRaw(char* data, std::size_t size);
  bool CheckEncoding(std::string& error);

  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string name_;
  std::uint64_t bytesRead_ = 0;
  std::unique_ptr<Inflater> inflater_;
  std::size_t markSkipped_ = 0;  // bytes of a UTF-8 byte-order mark dropped
  std::string rawPeeked_;        // raw bytes read to look for the gzip signature
  std::string peeked_;           // decoded bytes handed out by Peek, not yet read
  std::size_t peekedFrom_ = 0;
};

// Splits an input into lines ("\n" or "\r\n"), holding one chunk at a time.
// A line longer than `maxLineBytes` is not held whole: it is read past, and
// Next hands out only its beginning, with tooLong() set.
class LineReader {
 public:
  static constexpr std::size_t kChunkSize = 1 << 20;
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  // What Next keeps of a line longer than the limit.
  static constexpr std::size_t kKeptOfLongLine = 1024;

  // `chunkSize` is the size of the first chunk (at least 1).
  explicit LineReader(InputFile& input, std::size_t chunkSize = kChunkSize,
                      std::size_t maxLineBytes = kNoLimit);

  // The next line without its end; false at the end of the input.
  bool Next(std::string& line);
  std::uint64_t lineNumber() const { return lineNumber_; }
  // The line last given by Next was longer than the limit; lineBytes() is
  // its full length.
  bool tooLong() const { return tooLong_; }
  std::uint64_t lineBytes() const { return lineBytes_; }

 private:
  bool Fill();
  void SkipRestOfLine(std::string& line);

  InputFile& input_;
  const std::size_t maxLineBytes_;
  ReadBuffer chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool tooLong_ = false;
  std::uint64_t lineBytes_ = 0;
  std::uint64_t lineNumber_ = 0;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_
