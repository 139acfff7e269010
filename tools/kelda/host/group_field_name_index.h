#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_FIELD_NAME_INDEX_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_FIELD_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kelda_tool {

// Field names to a flag, looked up by the bytes of a name as a parser hands
// them out, with no string built: an open-addressed table, a few times
// larger than the names it holds. Immutable once built; safe to read from
// any number of threads.
class FieldNameIndex {
 public:
  FieldNameIndex() = default;
  explicit FieldNameIndex(const std::vector<std::pair<std::string, bool>>& names) {
    std::size_t size = 8;
    while (size < 4 * names.size()) size *= 2;
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::size_t slot = Slot(names[i].first.data(), names[i].first.size());
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = static_cast<std::uint32_t>(i);
    }
    names_ = names;
  }

  // The flag of `name`, or null when it is not in the index.
  const bool* Find(const char* name, std::size_t size) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t slot = Slot(name, size);; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t at = slots_[slot];
      if (at == kEmpty) return nullptr;
      const std::string& held = names_[at].first;
      if (held.size() == size && std::memcmp(held.data(), name, size) == 0) {
        return &names_[at].second;
      }
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;

  std::size_t Slot(const char* name, std::size_t size) const {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
      hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    }
    return hash & (slots_.size() - 1);
  }

  std::vector<std::pair<std::string, bool>> names_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_FIELD_NAME_INDEX_H_
