// A SAX pass that stops as soon as it has what it looks for: requests
// usually name "Group" first and the spell's "Id" first in "Spell", so the
// cost is a few bytes, not a parse of the spell.
#include "group_request_mode.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace kelda_tool {
namespace {

class FactsFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FactsFinder> {
 public:
  explicit FactsFinder(bool withSpellId) : withSpellId_(withSpellId) {}

  // Returning false ends the parse.
  bool Default() { return Value(); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (awaiting_ == Awaiting::Group) {
      facts_.group.assign(text, length);
      haveGroup_ = true;
    } else if (awaiting_ == Awaiting::SpellId) {
      facts_.spellId.assign(text, length);
      haveSpellId_ = true;
    }
    awaiting_ = Awaiting::Nothing;
    return !Done();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string key(text, length);
    awaiting_ = Awaiting::Nothing;
    if (depth_ == 1 && key == "Group" && !haveGroup_) awaiting_ = Awaiting::Group;
    if (depth_ == 1 && key == "Spell") awaiting_ = Awaiting::Spell;
    if (depth_ == 2 && inSpell_ && key == "Id" && !haveSpellId_) awaiting_ = Awaiting::SpellId;
    return true;
  }
  bool StartObject() {
    if (depth_ == 1) inSpell_ = awaiting_ == Awaiting::Spell;
    awaiting_ = Awaiting::Nothing;
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    if (depth_ == 1) inSpell_ = false;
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

  const RequestFacts& facts() const { return facts_; }

 private:
  enum class Awaiting { Nothing, Group, Spell, SpellId };

  bool Done() const { return haveGroup_ && (!withSpellId_ || haveSpellId_); }
  // A value that is not the string awaited: no fact, but read on.
  bool Value() {
    awaiting_ = Awaiting::Nothing;
    return true;
  }

  const bool withSpellId_;
  int depth_ = 0;
  bool inSpell_ = false;
  Awaiting awaiting_ = Awaiting::Nothing;
  bool haveGroup_ = false;
  bool haveSpellId_ = false;
  RequestFacts facts_;
};

}  // namespace

RequestFacts ReadRequestFacts(const std::string& request, bool withSpellId) {
  FactsFinder finder(withSpellId);
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(request.data(), request.size());
  reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, finder);
  return finder.facts();
}

}  // namespace kelda_tool
