#include "modes/output_code_mapping.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "model/field_names.h"
#include "modes/text_key_lookup.h"

namespace kelda {
namespace {

// The order of std::string: unsigned bytes, a prefix before its extensions,
// whatever the signedness of char. Codes are short, so the bytes are compared
// in line rather than through memcmp.
bool BytesBefore(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto left = static_cast<unsigned char>(a[i]);
    const auto right = static_cast<unsigned char>(b[i]);
    if (left != right) return left < right;
  }
  return a.size() < b.size();
}

// The first eight bytes of `code` as a big-endian number, zero-padded: two
// codes whose keys differ are in the order of their keys; equal keys leave
// the order to the bytes after them and to the lengths.
uint64_t LeadingKey(std::string_view code) {
  uint64_t key = 0;
  const size_t lead = std::min<size_t>(code.size(), 8);
  for (size_t i = 0; i < lead; ++i) {
    key |= uint64_t{static_cast<unsigned char>(code[i])} << (56 - 8 * i);
  }
  return key;
}

// Up to this many codes are ordered through their positions, so the strings
// themselves move once each; longer lists are sorted as they are.
constexpr size_t kSortedByPosition = 64;

// Sorts `codes` byte-wise ascending. Equal codes are alike, so the order
// among them does not show.
void SortCodes(FieldList& codes) {
  const size_t count = codes.size();
  if (count < 2) return;
  if (count > kSortedByPosition) {
    std::sort(codes.begin(), codes.end(),
              [](const FieldValue& a, const FieldValue& b) { return BytesBefore(a, b); });
    return;
  }
  struct Position {
    uint64_t key;
    size_t index;
  };
  std::array<Position, kSortedByPosition> order;
  for (size_t i = 0; i < count; ++i) order[i] = Position{LeadingKey(codes[i]), i};
  std::sort(order.begin(), order.begin() + count, [&codes](const Position& a, const Position& b) {
    if (a.key != b.key) return a.key < b.key;
    return BytesBefore(codes[a.index], codes[b.index]);
  });
  // Position i takes the code from order[i]: each cycle of the permutation
  // is followed once, parking its first code. Moves within one memory
  // resource copy no text to the heap.
  std::array<bool, kSortedByPosition> placed{};
  for (size_t start = 0; start < count; ++start) {
    if (placed[start] || order[start].index == start) continue;
    FieldValue parked(std::move(codes[start]), codes.get_allocator());
    size_t to = start;
    for (size_t from = order[to].index; from != start; from = order[to].index) {
      codes[to] = std::move(codes[from]);
      placed[to] = true;
      to = from;
    }
    codes[to] = std::move(parked);
    placed[to] = true;
  }
}

}  // namespace

bool OutputCodeMapping::MapDominantServiceLine(FieldRecord& record) const {
  if (outputCodes_ == nullptr) return false;
  FieldValue& serviceLine = record.TakeValue(FieldId::kDominantServiceLine);
  auto found = FindByText(*outputCodes_, serviceLine);
  if (found != outputCodes_->end()) serviceLine.assign(found->second);
  return true;
}

bool OutputCodeMapping::FinishServiceLines(FieldRecord& episode) const {
  if (outputCodes_ == nullptr) return false;
  // Taken: from here on the episode reports the list, empty if need be.
  FieldList& serviceLines = episode.TakeList(FieldId::kServiceLine);
  for (FieldValue& code : serviceLines) {
    auto found = FindByText(*outputCodes_, code);
    if (found != outputCodes_->end()) code.assign(found->second);
  }
  SortCodes(serviceLines);
  return true;
}

}  // namespace kelda
