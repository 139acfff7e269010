#ifndef KELDA_MODES_TEXT_KEY_LOOKUP_H_
#define KELDA_MODES_TEXT_KEY_LOOKUP_H_

#include <string>
#include <string_view>

#include <boost/container_hash/hash.hpp>

namespace kelda {

// map.find(text) for a boost::unordered_map keyed by std::string and hashed
// by boost::hash, without building a std::string of the text: the hash of
// a string is that of its characters as a range.
template <typename Map>
typename Map::const_iterator FindByText(const Map& map, std::string_view text) {
  return map.find(
      text, [](std::string_view key) { return boost::hash_range(key.begin(), key.end()); },
      [](std::string_view key, const std::string& stored) { return key == stored; });
}

}  // namespace kelda

#endif  // KELDA_MODES_TEXT_KEY_LOOKUP_H_
