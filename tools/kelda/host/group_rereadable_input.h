#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_REREADABLE_INPUT_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_REREADABLE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "group_input_file.h"

namespace kelda_tool {

// An input that can be read again from an offset the reader has marked,
// also when it is a pipe: the CSV reader marks where it would resume after
// a record that turns out to be unreadable, reads on, and goes back there.
//
// From the mark on, the bytes read are kept: in memory up to `heldInMemory`
// bytes; beyond that, an input that can go back itself (a regular file) is
// asked to, and any other input's bytes go on in a temporary file in
// `temporaryFolder` (the system's when empty), which the system removes
// when it is closed or the process ends. When no temporary file can be
// made, the bytes stay in memory. Used by one thread; borrows `input`,
// which must outlive it; not copyable.
class RereadableInput {
 public:
  static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;

  RereadableInput(ByteSource& input, std::string temporaryFolder,
                  std::size_t heldInMemory = kHeldInMemory);
  ~RereadableInput();
  RereadableInput(const RereadableInput&) = delete;
  RereadableInput& operator=(const RereadableInput&) = delete;

  // Up to `size` bytes at offset(); 0 at the end.
  std::size_t Read(char* data, std::size_t size);
  // Bytes handed out so far, counted from the input's start.
  std::uint64_t offset() const { return readAt_; }

  // Keeps what is read from `mark` on, so that GoBack can return there.
  // The bytes from `mark` to offset(), which the caller has already read,
  // are `readPastMark`. Replaces an earlier mark.
  void Mark(std::uint64_t mark, const char* readPastMark, std::size_t size);
  // Nothing needs to be read again: the bytes kept are given back.
  void ForgetMark();
  // Reads again from `target`, at or after the mark (and the mark is
  // forgotten). False, with `error`, when the input cannot give those bytes
  // again (a failed write to the temporary file, or a failed seek).
  bool GoBack(std::uint64_t target, std::string& error);

  // Whether kept bytes ever went to a temporary file; for tests.
  bool spilled() const { return spilled_; }

 private:
  enum class Keeping { Nothing, Memory, File, Input };

  std::size_t ReadKept(char* data, std::size_t size);
  void Keep(const char* data, std::size_t size);
  void Spill();
  void DropKept();

  ByteSource& input_;
  const std::string temporaryFolder_;
  const std::size_t heldInMemory_;
  const bool inputGoesBack_;
  Keeping keeping_ = Keeping::Nothing;
  bool marked_ = false;
  // Bytes kept cover [keptFrom_, inputAt_): in memory_ or spill_ (the byte
  // at offset o at position o - keptFrom_).
  std::uint64_t keptFrom_ = 0;
  std::string memory_;
  std::FILE* spill_ = nullptr;
  bool spillFailed_ = false;
  bool spilled_ = false;
  std::uint64_t readAt_ = 0;   // the next byte handed out
  std::uint64_t inputAt_ = 0;  // the next byte of `input_`
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_REREADABLE_INPUT_H_
