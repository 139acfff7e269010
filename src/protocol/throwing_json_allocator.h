#ifndef KELDA_PROTOCOL_THROWING_JSON_ALLOCATOR_H_
#define KELDA_PROTOCOL_THROWING_JSON_ALLOCATOR_H_

#include <cstddef>
#include <cstring>
#include <new>

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

namespace kelda {

// RapidJSON's allocator concept on the C++ heap. RapidJSON's own C-heap
// allocator hands back null on exhausted memory and RapidJSON then writes
// through it; this one throws std::bad_alloc, which the processor's catch
// turns into a clean "no answer". Stateless, so any two compare equal.
class ThrowingJsonAllocator {
 public:
  static const bool kNeedFree = true;

  void* Malloc(size_t size) { return size == 0 ? nullptr : ::operator new(size); }

  void* Realloc(void* original, size_t originalSize, size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    if (original != nullptr && newSize <= originalSize) return original;
    void* grown = ::operator new(newSize);
    if (original != nullptr) {
      std::memcpy(grown, original, originalSize);
      Free(original);
    }
    return grown;
  }

  static void Free(void* block) { ::operator delete(block); }

  bool operator==(const ThrowingJsonAllocator&) const { return true; }
  bool operator!=(const ThrowingJsonAllocator&) const { return false; }
};

// A parsed request: values in pools, the parse stack on the throwing heap.
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<ThrowingJsonAllocator>,
                               ThrowingJsonAllocator>;
using JsonValue = JsonDocument::ValueType;

}  // namespace kelda

#endif  // KELDA_PROTOCOL_THROWING_JSON_ALLOCATOR_H_
