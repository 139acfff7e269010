// The index of ended spells. The table is open addressing with linear
// probing at most half full; when full it is sorted and written as a run
// of (fingerprint, place) pairs, 16 bytes each, and every fingerprint set in
// a Bloom filter of 2**27 bits (16 MiB, made at the first run) with seven
// probes. A look-up reads the file only when the filter says the
// fingerprint may be there, and then binary-searches each run.
#include "group_spell_order.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"

namespace kelda_tool {
namespace {

constexpr std::size_t kBloomBits = std::size_t{1} << 27;
constexpr int kBloomProbes = 7;

// Each step can be undone, so different inputs give different results; 0 stays 0.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Input 2, row 5 packs to 2 * 2**40 + 5 = 2199023255557. The mask keeps a row of 2**40 or more out
// of the input's bits.
std::uint64_t Pack(RowPlace where) {
  return (static_cast<std::uint64_t>(where.input) << 40) | (where.row & ((1ULL << 40) - 1));
}

RowPlace Unpack(std::uint64_t place) {
  return RowPlace{static_cast<std::uint32_t>(place >> 40), place & ((1ULL << 40) - 1)};
}

// A power of two lets a mask wrap the slot number, and doubling leaves half the slots free when
// the spill threshold is reached: 100 entries need 200 slots and get 256.
std::size_t TableSize(std::size_t entries) {
  std::size_t size = 16;
  while (size < entries * 2) size *= 2;
  return size;
}

}  // namespace

FingerprintFilter::FingerprintFilter(std::uint64_t bits) {
  // The size must be a power of two for `mask_` to work: 100000 bits become 131072, or 2048 words.
  // 0 gives 2**16, and growth stops at 2**40.
  std::uint64_t size = std::uint64_t{1} << 16;
  while (size < bits && size < (std::uint64_t{1} << 40)) size *= 2;
  words_.assign(static_cast<std::size_t>(size / 64), 0);
  mask_ = size - 1;
}

void FingerprintFilter::Add(std::uint64_t fingerprint) {
  std::uint64_t h1 = Mix(fingerprint ^ 0x9e3779b97f4a7c15ULL);
  // An odd step shares no factor with the power-of-two size, so the seven probes hit seven
  // different bits. MayHold must derive the same ones.
  std::uint64_t h2 = Mix(h1) | 1;
  for (int i = 0; i < kBloomProbes; ++i) {
    std::uint64_t bit = (h1 + static_cast<std::uint64_t>(i) * h2) & mask_;
    words_[static_cast<std::size_t>(bit >> 6)] |= 1ULL << (bit & 63);
  }
}

bool FingerprintFilter::MayHold(std::uint64_t fingerprint) const {
  std::uint64_t h1 = Mix(fingerprint ^ 0x9e3779b97f4a7c15ULL);
  std::uint64_t h2 = Mix(h1) | 1;
  for (int i = 0; i < kBloomProbes; ++i) {
    std::uint64_t bit = (h1 + static_cast<std::uint64_t>(i) * h2) & mask_;
    // Add sets all seven bits and nothing clears them, so one clear bit proves the fingerprint was
    // never added.
    if ((words_[static_cast<std::size_t>(bit >> 6)] & (1ULL << (bit & 63))) == 0) return false;
  }
  return true;
}

// FNV-1a over the bytes, then a finaliser that spreads every bit.
std::uint64_t SpellIdFingerprint(const std::string& spellId) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : spellId) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // change the hash between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return Mix(hash ^ spellId.size());
}

EndedSpellIndex::EndedSpellIndex(std::string temporaryFolder, std::size_t tableEntries)
    : folder_(std::move(temporaryFolder)),
      tableEntries_(std::max<std::size_t>(tableEntries, 1)),
      table_(TableSize(tableEntries_), Entry{0, 0}),
      file_(nullptr, &std::fclose) {}

EndedSpellIndex::~EndedSpellIndex() = default;

void EndedSpellIndex::Add(std::uint64_t fingerprint, RowPlace where) {
  // 0 marks a free slot, so this fingerprint cannot go in the table; it is never spilled either.
  if (fingerprint == 0) {
    zeroSeen_ = true;
    zeroPlace_ = Pack(where);
    return;
  }
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(Mix(fingerprint)) & mask;;
       slot = (slot + 1) & mask) {
    // A repeat in the table takes the later place and does not count towards the spill. One
    // already spilled gets a new entry here, which Find meets before the older one.
    if (table_[slot].fingerprint == fingerprint) {
      table_[slot].place = Pack(where);
      return;
    }
    if (table_[slot].fingerprint == 0) {
      table_[slot] = Entry{fingerprint, Pack(where)};
      break;
    }
  }
  if (++used_ >= tableEntries_) Spill();
}

bool EndedSpellIndex::InTable(std::uint64_t fingerprint, std::uint64_t& place) const {
  const std::size_t mask = table_.size() - 1;
  // Stopping at the first free slot is sound because entries are never removed singly; a spill
  // clears the whole table.
  for (std::size_t slot = static_cast<std::size_t>(Mix(fingerprint)) & mask;
       table_[slot].fingerprint != 0; slot = (slot + 1) & mask) {
    if (table_[slot].fingerprint == fingerprint) {
      place = table_[slot].place;
      return true;
    }
  }
  return false;
}

bool EndedSpellIndex::MaybeSpilled(std::uint64_t fingerprint) const {
  // The filter is null until the first spill creates it, and then nothing can be in the file.
  return spilled_ && spilled_->MayHold(fingerprint);
}

void EndedSpellIndex::Spill() {
  // The first error stays, and no further run is written after it.
  if (!error_.empty()) return;
  if (!file_) {
    int error = 0;
    file_.reset(OpenTemporaryFile(folder_, error));
    if (!file_) {
      error_ = "cannot create a temporary file in " + folder_ + ": " + std::strerror(error);
      return;
    }
    spilled_ = std::make_unique<FingerprintFilter>(kBloomBits);
  }
  std::vector<Entry> entries;
  entries.reserve(used_);
  for (const Entry& entry : table_) {
    if (entry.fingerprint != 0) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.fingerprint < b.fingerprint; });
  // Look-ups move the file position, so each write seeks to the end of the finished runs first.
  // The table is cleared only after the flush succeeds; until then its entries stay findable
  // there.
  if (!SeekTo(file_.get(), written_ * sizeof(Entry)) ||
      std::fwrite(entries.data(), sizeof(Entry), entries.size(), file_.get()) != entries.size() ||
      std::fflush(file_.get()) != 0) {
    error_ = "writing a temporary file in " + folder_ + " failed";
    return;
  }
  // Offsets count entries, not bytes: after a first run of 524288 the second starts at entry
  // 524288, byte 8388608.
  runs_.push_back(Run{written_, entries.size()});
  written_ += entries.size();
  for (const Entry& entry : entries) spilled_->Add(entry.fingerprint);
  std::fill(table_.begin(), table_.end(), Entry{0, 0});
  used_ = 0;
}

bool EndedSpellIndex::InRun(const Run& run, std::uint64_t fingerprint, std::uint64_t& place) {
  std::uint64_t low = 0;
  std::uint64_t high = run.count;
  // The match, if there is one, lies in [low, high). Each step costs one read, at most 20 for a
  // run of 524288 entries.
  while (low < high) {
    std::uint64_t middle = low + (high - low) / 2;
    Entry entry{};
    if (!SeekTo(file_.get(), (run.offset + middle) * sizeof(Entry)) ||
        std::fread(&entry, sizeof entry, 1, file_.get()) != 1) {
      error_ = "reading a temporary file in " + folder_ + " failed";
      return false;
    }
    if (entry.fingerprint == fingerprint) {
      place = entry.place;
      return true;
    }
    if (entry.fingerprint < fingerprint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

// Looks from newest to oldest, so the latest place wins, and leaves `where` untouched when nothing
// is found. A false result proves absence only while failed() is false, since a read error also
// ends a search without a match.
bool EndedSpellIndex::Find(std::uint64_t fingerprint, RowPlace& where) {
  std::uint64_t place = 0;
  bool found = false;
  if (fingerprint == 0) {
    found = zeroSeen_;
    place = zeroPlace_;
  } else if (InTable(fingerprint, place)) {
    found = true;
  } else if (MaybeSpilled(fingerprint)) {
    // The latest run holds the latest place.
    for (auto run = runs_.rbegin(); run != runs_.rend() && !found; ++run) {
      found = InRun(*run, fingerprint, place);
    }
  }
  if (found) where = Unpack(place);
  return found;
}

}  // namespace kelda_tool
