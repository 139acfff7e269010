// A SAX pass that stops at the top-level "Group": requests usually name it
// first, so the cost is a few bytes, not a parse of the spell.
#include "group_request_mode.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace kelda_tool {
namespace {

class GroupFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupFinder> {
 public:
  // Returning false ends the parse; nothing after "Group" is needed.
  bool Default() { return Value(); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == 1 && groupNext_) {
      group_.assign(text, length);
      return false;
    }
    return Value();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    groupNext_ = depth_ == 1 && length == 5 && std::string(text, length) == "Group";
    return true;
  }
  bool StartObject() {
    // A "Group" that is an object or an array is no mode name.
    if (!Value()) return false;
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return depth_ > 0;
  }
  bool StartArray() {
    if (!Value()) return false;
    ++depth_;
    return depth_ > 1;  // a top-level array is no request
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }

  const std::string& group() const { return group_; }

 private:
  // A value other than the "Group" string: under "Group" it ends the search.
  bool Value() {
    if (depth_ == 1 && groupNext_) return false;
    groupNext_ = false;
    return true;
  }

  int depth_ = 0;
  bool groupNext_ = false;
  std::string group_;
};

}  // namespace

std::string RequestGroup(const std::string& request) {
  GroupFinder finder;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(request.data(), request.size());
  reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, finder);
  return finder.group();
}

}  // namespace kelda_tool
