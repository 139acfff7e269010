#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kelda_tool {

// A 64-bit fingerprint of a "SpellId".
std::uint64_t SpellIdFingerprint(const std::string& spellId);

// A Bloom filter of fingerprints: says for certain that a fingerprint was
// never added, or that it may have been. `bits` is rounded up to a power of
// two, at least 2**16. Used by one thread.
class FingerprintFilter {
 public:
  explicit FingerprintFilter(std::uint64_t bits);

  void Add(std::uint64_t fingerprint);
  bool MayHold(std::uint64_t fingerprint) const;

 private:
  std::vector<std::uint64_t> words_;
  std::uint64_t mask_;
};

// Where a spell ended: its input's index and the row of its last episode.
struct RowPlace {
  std::uint32_t input = 0;
  std::uint64_t row = 0;
};

// The fingerprints of the spells that have ended, with where each ended, in
// bounded memory whatever their number: the most recent ones in a table;
// older ones in sorted runs in a temporary file, behind a Bloom filter so
// that a fingerprint not there is told without reading the file. Used by
// one thread. Not copyable.
class EndedSpellIndex {
 public:
  // `tableEntries`: how many fingerprints stay in memory before a run is
  // written (a power of two is not needed).
  explicit EndedSpellIndex(std::string temporaryFolder, std::size_t tableEntries = 1 << 19);
  ~EndedSpellIndex();
  EndedSpellIndex(const EndedSpellIndex&) = delete;
  EndedSpellIndex& operator=(const EndedSpellIndex&) = delete;

  void Add(std::uint64_t fingerprint, RowPlace where);
  // Whether a spell with this fingerprint has ended; where, then.
  bool Find(std::uint64_t fingerprint, RowPlace& where);

  // The temporary file could not be written or read; what was lost is
  // then unknown.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  struct Entry {
    std::uint64_t fingerprint;
    std::uint64_t place;  // input in the top 24 bits, row below
  };
  struct Run {
    std::uint64_t offset;  // in the file, in entries
    std::uint64_t count;
  };

  void Spill();
  bool InTable(std::uint64_t fingerprint, std::uint64_t& place) const;
  bool InRun(const Run& run, std::uint64_t fingerprint, std::uint64_t& place);
  bool MaybeSpilled(std::uint64_t fingerprint) const;

  const std::string folder_;
  const std::size_t tableEntries_;
  std::vector<Entry> table_;  // open addressing; fingerprint 0 marks a free slot
  std::size_t used_ = 0;
  bool zeroSeen_ = false;  // the fingerprint 0 itself, kept aside
  std::uint64_t zeroPlace_ = 0;
  std::unique_ptr<FingerprintFilter> spilled_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  std::vector<Run> runs_;
  std::uint64_t written_ = 0;
  std::string error_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_H_
