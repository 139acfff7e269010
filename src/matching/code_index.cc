#include "matching/code_index.h"

#include <algorithm>
#include <functional>

namespace kelda {
namespace {

// Turns (key, value) pairs into per-key runs of sorted, distinct values by a
// counting sort over the keys 0..keyCount-1; frees the pairs.
void GroupByKey(std::vector<std::pair<uint32_t, uint32_t>>& pairs, size_t keyCount,
                std::vector<uint32_t>& starts, std::vector<uint32_t>& grouped) {
  starts.assign(keyCount + 1, 0);
  for (const auto& pair : pairs) ++starts[pair.first + 1];
  for (size_t i = 0; i < keyCount; ++i) starts[i + 1] += starts[i];
  grouped.assign(pairs.size(), 0);
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  for (const auto& pair : pairs) grouped[next[pair.first]++] = pair.second;
  std::vector<std::pair<uint32_t, uint32_t>>().swap(pairs);

  // Sort and de-duplicate each key's values in place, closing the gaps.
  // The pairs mostly come in ascending order already, and then stay as
  // they are.
  uint32_t write = 0;
  for (size_t i = 0; i < keyCount; ++i) {
    uint32_t* const first = grouped.data() + starts[i];
    uint32_t* last = grouped.data() + starts[i + 1];
    if (std::adjacent_find(first, last, std::greater_equal<uint32_t>()) != last) {
      std::sort(first, last);
      last = std::unique(first, last);
    }
    starts[i] = write;
    for (const uint32_t* it = first; it != last; ++it)
      grouped[write++] = *it;  // write never passes it
  }
  starts[keyCount] = write;
  grouped.resize(write);
  grouped.shrink_to_fit();
}

}  // namespace

void CodeIndex::Add(const CodeList& list, RankFilter ranks, uint32_t slot) {
  const auto found = groupOf_.try_emplace({&list, ranks}, static_cast<uint32_t>(groupOf_.size()));
  const uint32_t group = found.first->second;
  groupSlots_.emplace_back(group, slot);
  if (!found.second) return;  // its codes are in already
  groups_.push_back(Group{&list, ranks});
  codeBound_ += list.size();
}

void CodeIndex::AddCodes(const CodeList& list, RankFilter ranks, uint32_t group) {
  const FlatCodeTable* dictionary = list.textSource();
  if (dictionary != nullptr && dictionary_ == nullptr) {
    dictionary_ = dictionary;
    indexOfId_.assign(dictionary->size(), kUnseen);
  }
  if (dictionary == nullptr || dictionary != dictionary_) {
    for (const auto& code : list) {
      if (!RankPasses(ranks, code.second)) continue;
      const auto added = codes_.emplace(code.first, static_cast<int32_t>(codes_.size()));
      codeGroups_.emplace_back(static_cast<uint32_t>(added.first->second), group);
    }
    return;
  }
  // Codes of one dictionary: the same id is the same text. A code first met
  // in a list of codes of their own has its index from codes_.
  auto code = list.begin();
  list.ForEachCodeId([&](uint32_t id, int32_t rank) {
    if (RankPasses(ranks, rank)) {
      if (id >= indexOfId_.size()) indexOfId_.resize(size_t{id} + 1, kUnseen);
      uint32_t& index = indexOfId_[id];
      if (index == kUnseen) {
        index = static_cast<uint32_t>(
            codes_.emplace(code->first, static_cast<int32_t>(codes_.size())).first->second);
      }
      codeGroups_.emplace_back(index, group);
    }
    ++code;
  });
}

// The filter has two bits per code in about 16 bits per code (a power of
// two, at least 4096 bits): about 2% of absent codes get through to the
// table.
void CodeIndex::Finish() {
  // The codes of each group in the order the groups were met, so codes are
  // numbered in the order of their first Add; the pairs are sized once.
  codeGroups_.reserve(codeBound_);
  for (uint32_t group = 0; group < groups_.size(); ++group) {
    AddCodes(*groups_[group].list, groups_[group].ranks, group);
  }
  std::vector<Group>().swap(groups_);
  codeBound_ = 0;
  const size_t codeCount = codes_.size();
  const size_t groupCount = groupOf_.size();
  GroupByKey(codeGroups_, codeCount, targetStart_, targets_);
  GroupByKey(groupSlots_, groupCount, slotStart_, slots_);
  std::map<std::pair<const CodeList*, RankFilter>, uint32_t>().swap(groupOf_);
  std::vector<uint32_t>().swap(indexOfId_);
  dictionary_ = nullptr;
  // Slot numbers stay below 2^31: a rule set holds far fewer entries and
  // outputs.
  for (uint32_t& target : targets_) {
    if (slotStart_[target + 1] - slotStart_[target] == 1) {
      target = kOneSlot | slots_[slotStart_[target]];
    }
  }

  filter_.clear();
  if (codeCount == 0) return;
  size_t bits = 4096;
  while (bits < codeCount * 16) bits *= 2;
  filter_.assign(bits / 64, 0);
  mask_ = bits - 1;
  for (const auto& code : codes_) {
    const uint32_t hash = HashCode(code.first);
    Set(hash);
    Set(Second(hash));
  }
}

}  // namespace kelda
