/*
 * Sits between a reader and a byte source and replays bytes read since a mark. Read serves kept
 * bytes while readAt_ is behind inputAt_, then reads the source and, while a mark is set, passes
 * the new bytes to Keep. Keep holds them in memory until Spill moves them to a file or leaves the
 * replay to the source. GoBack only moves readAt_ when bytes are kept, and otherwise rewinds the
 * source.
 */
#include "group_rereadable_input.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform.h"

namespace kelda_tool {

RereadableInput::RereadableInput(ByteSource& input, std::string temporaryFolder,
                                 std::size_t heldInMemory)
    : input_(input),
      temporaryFolder_(temporaryFolder.empty() ? DefaultTemporaryFolder()
                                               : std::move(temporaryFolder)),
      heldInMemory_(heldInMemory),
      // Nothing has been read yet, so going back to the start changes
      // nothing; it tells whether the input can go back at all.
      inputGoesBack_(input.Rewind(0)) {}

RereadableInput::~RereadableInput() { DropKept(); }

void RereadableInput::DropKept() {
  // Swapping with an empty string gives the storage back, which clear() need not do.
  std::string().swap(memory_);
  if (spill_ != nullptr) std::fclose(spill_);
  spill_ = nullptr;
  spillFailed_ = false;
  keeping_ = Keeping::Nothing;
}

std::size_t RereadableInput::ReadKept(char* data, std::size_t size) {
  const std::uint64_t at = readAt_ - keptFrom_;
  // Stops at inputAt_, so a read that crosses the end of the kept bytes comes back short and the
  // next one goes on from the source.
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, inputAt_ - readAt_));
  if (keeping_ == Keeping::Memory) {
    std::memcpy(data, memory_.data() + at, want);
    return want;
  }
  // The file is both read and written, and C requires a reposition between the two, so each access
  // seeks first.
  if (spillFailed_ || !SeekTo(spill_, at)) {
    spillFailed_ = true;
    return 0;
  }
  std::size_t got = std::fread(data, 1, want, spill_);
  if (got == 0) spillFailed_ = true;
  return got;
}

std::size_t RereadableInput::Read(char* data, std::size_t size) {
  if (readAt_ < inputAt_) {
    if (keeping_ == Keeping::Memory || keeping_ == Keeping::File) {
      std::size_t got = ReadKept(data, size);
      readAt_ += got;
      return got;
    }
    // Kept bytes were given up for the input's own going back.
    if (!input_.Rewind(readAt_)) return 0;
    inputAt_ = readAt_;
  }
  // The kept bytes have all been handed out again and no mark needs them.
  if (!marked_ && keeping_ != Keeping::Nothing) DropKept();
  std::size_t got = input_.Read(data, size);
  // Must come before inputAt_ advances: Keep uses it as the offset of the first new byte.
  if (marked_) Keep(data, got);
  readAt_ += got;
  inputAt_ += got;
  return got;
}

void RereadableInput::Keep(const char* data, std::size_t size) {
  if (size == 0) return;
  if (keeping_ == Keeping::Memory) {
    memory_.append(data, size);
    if (memory_.size() > heldInMemory_) Spill();
  } else if (keeping_ == Keeping::File && !spillFailed_) {
    spillFailed_ =
        !SeekTo(spill_, inputAt_ - keptFrom_) || std::fwrite(data, 1, size, spill_) != size;
  }
}

void RereadableInput::Spill() {
  if (inputGoesBack_) {
    std::string().swap(memory_);
    // From here on Keep stores nothing; GoBack and Read rewind the source instead.
    keeping_ = Keeping::Input;
    return;
  }
  if (spill_ == nullptr) {
    int error = 0;
    spill_ = OpenTemporaryFile(temporaryFolder_, error);
    // Without a temporary file the bytes stay in memory, which the
    // reader's record limit bounds.
    if (spill_ == nullptr) return;
    spilled_ = true;
  }
  spillFailed_ = !SeekTo(spill_, 0) ||
                 std::fwrite(memory_.data(), 1, memory_.size(), spill_) != memory_.size();
  std::string().swap(memory_);
  keeping_ = Keeping::File;
}

void RereadableInput::Mark(std::uint64_t mark, const char* readPastMark, std::size_t size) {
  marked_ = true;
  const bool kept = keeping_ == Keeping::Memory || keeping_ == Keeping::File;
  if (kept && keptFrom_ <= mark) {
    // Going over kept bytes again: they still hold the mark.
    if (keeping_ == Keeping::Memory) {
      // Drops what lies before the new mark: with keptFrom_ 100 and mark 140, 40 bytes go. A file
      // keeps its head, so its keptFrom_ stays as it is.
      memory_.erase(0, static_cast<std::size_t>(mark - keptFrom_));
      keptFrom_ = mark;
    }
    return;
  }
  // The caller's bytes reach offset(); what was read behind them from the
  // input, while going over kept bytes, follows.
  std::string bytes(readPastMark, size);
  if (keeping_ == Keeping::Memory) {
    // With 100 to 200 kept, readAt_ 150 and mark 90, the caller brings 90 to 150 and this adds 150
    // to 200, so the result again reaches inputAt_.
    bytes.append(memory_, static_cast<std::size_t>(readAt_ - keptFrom_), std::string::npos);
  } else if (keeping_ == Keeping::File) {
    // ReadKept reads at readAt_, so the loop moves it along and it is put back afterwards. The
    // file may be dropped only once it has been copied.
    const std::uint64_t from = readAt_;
    char block[64 * 1024];
    for (std::size_t got; readAt_ < inputAt_ && (got = ReadKept(block, sizeof block)) > 0;) {
      bytes.append(block, got);
      readAt_ += got;
    }
    readAt_ = from;
    DropKept();
  }
  memory_ = std::move(bytes);
  keptFrom_ = mark;
  keeping_ = Keeping::Memory;
  if (memory_.size() > heldInMemory_) Spill();
}

void RereadableInput::ForgetMark() {
  marked_ = false;
  // Kept bytes not yet handed out again must stay, as the source is already past them; Read drops
  // them once they are used up.
  if (readAt_ == inputAt_ || keeping_ == Keeping::Input) DropKept();
}

bool RereadableInput::GoBack(std::uint64_t target, std::string& error) {
  marked_ = false;
  if (keeping_ == Keeping::Input || keeping_ == Keeping::Nothing) {
    DropKept();
    if (target == readAt_) return true;
    if (!input_.Rewind(target)) {
      error = "the input cannot be read again from there";
      return false;
    }
    readAt_ = inputAt_ = target;
    return true;
  }
  // inputAt_ itself is allowed: nothing is replayed then, and reading goes on from the source.
  if (target < keptFrom_ || target > inputAt_) {
    error = "the input was not kept from there";
    return false;
  }
  if (spillFailed_) {
    error = "the temporary file in " + temporaryFolder_ + " could not be written (--temp-dir)";
    return false;
  }
  // inputAt_ stays put, and the gap between the two tells Read how much to replay.
  readAt_ = target;
  return true;
}

}  // namespace kelda_tool
