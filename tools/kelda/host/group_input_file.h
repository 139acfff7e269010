#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelda_tool {

// One input of `kelda group`: a file, or standard input for "-". Read in
// chunks, never whole. Not copyable; closes what it opened.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` ("-" for standard input). On failure returns false and
  // `error` holds the reason.
  bool Open(const std::string& path, std::string& error);

  // Reads up to `size` bytes; 0 at the end or on a read error (see failed()).
  std::size_t Read(char* data, std::size_t size);

  // The name used in messages: the path, or "<stdin>".
  const std::string& name() const { return name_; }
  bool failed() const;
  std::uint64_t bytesRead() const { return bytesRead_; }

  // Size in bytes of a regular file; -1 when not known (standard input, a pipe).
  static std::int64_t KnownSize(const std::string& path);

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string name_;
  std::uint64_t bytesRead_ = 0;
};

// Splits an input into lines ("\n" or "\r\n"), holding one chunk at a time.
class LineReader {
 public:
  static constexpr std::size_t kChunkSize = 1 << 20;

  // `chunkSize` is the size of the first chunk (at least 1).
  explicit LineReader(InputFile& input, std::size_t chunkSize = kChunkSize);

  // The next line without its end; false at the end of the input.
  bool Next(std::string& line);
  std::uint64_t lineNumber() const { return lineNumber_; }

 private:
  bool Fill();

  InputFile& input_;
  std::vector<char> chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::uint64_t lineNumber_ = 0;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_FILE_H_
