// The request is read in one pass of RapidJSON's reader (the flags a DOM
// parse of it would use, so what is accepted is RapidJSON's to decide),
// filling the records as members arrive, without a document in between.
// The result is that of reading a DOM of the request:
//  - "Group", "Spell", "ExtraSpellItems" and "ExtraEpisodeItems" are the
//    first root members of exactly those names; later ones are ignored;
//  - a member of the spell whose name begins with "Episodes" must be an
//    array of objects, each an episode; any other spell or episode member
//    is a field: a string sets it (the last one wins), an array appends its
//    string elements to the list of that name (created by the first string
//    element), anything else is ignored;
//  - names and strings are taken up to their first NUL.
// Nested values nobody reads are skipped by counting their depth, so any
// depth the reader accepts costs no memory here.

#include "protocol/request_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <rapidjson/reader.h>

#include "model/field_id.h"
#include "protocol/arena_json_allocator.h"

namespace kelda {
namespace {

// What a request's members are, as far as the reader must follow them.
enum class Context : uint8_t {
  kRoot,      // the request object
  kSpell,     // the first "Spell", an object
  kEpisodes,  // an "Episodes..." array of the spell
  kEpisode,   // one of its objects
  kList,      // an array whose string elements are kept
};

// What the value after a key is for.
enum class Pending : uint8_t {
  kIgnored,
  kGroup,
  kSpell,
  kExtraSpellItems,
  kExtraEpisodeItems,
  kEpisodes,
  kField,  // of `record_`, named `field_`
};

bool NameIs(const char* name, size_t length, std::string_view expected) {
  return length == expected.size() && std::memcmp(name, expected.data(), length) == 0;
}

// A text of the reader up to its first NUL, as a DOM's C string would be.
std::string_view UpToNul(const char* text, rapidjson::SizeType length) {
  size_t size = 0;
  while (size < length && text[size] != '\0') ++size;
  return {text, size};
}

bool IsEpisodesName(std::string_view name) { return name.substr(0, 8) == "Episodes"; }

class RequestHandler {
 public:
  // `mayHoldNul`: whether a text of the request may decode to one with a NUL.
  RequestHandler(Request& request, Spell& spell, bool mayHoldNul)
      : request_(request), spell_(spell), field_(spell.memory()), mayHoldNul_(mayHoldNul) {}

  // Whether the document read was a grouping request.
  bool IsGroupingRequest() const {
    return rootIsObject_ && groupIsString_ && spellIsObject_ && !episodesBroken_;
  }

  // Events of rapidjson::Reader. None stops the reader, so it alone decides
  // whether the text is well formed.
  bool Null() { return Value(nullptr); }
  bool Bool(bool) { return Value(nullptr); }
  bool Int(int) { return Value(nullptr); }
  bool Uint(unsigned) { return Value(nullptr); }
  bool Int64(int64_t) { return Value(nullptr); }
  bool Uint64(uint64_t) { return Value(nullptr); }
  bool Double(double) { return Value(nullptr); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Value(nullptr); }
  bool String(const char* text, rapidjson::SizeType length, bool) { return Value(text, length); }

  bool Key(const char* name, rapidjson::SizeType length, bool) {
    if (skipped_ > 0) return true;
    pending_ = Pending::kIgnored;
    switch (Top()) {
      case Context::kRoot:
        pending_ = RootMember(name, length);
        break;
      case Context::kSpell:
        if (IsEpisodesName(Text(name, length))) {
          pending_ = Pending::kEpisodes;
        } else {
          Field(spell_.fields, Text(name, length));
        }
        break;
      case Context::kEpisode:
        Field(spell_.episodes.back(), Text(name, length));
        break;
      case Context::kEpisodes:
      case Context::kList:
        break;
    }
    return true;
  }

  bool StartObject() {
    if (skipped_ > 0) return Skip();
    if (depth_ == 0) {
      rootIsObject_ = true;
      return Push(Context::kRoot);
    }
    switch (Top()) {
      case Context::kRoot:
        if (pending_ != Pending::kSpell) return Skip();
        spellIsObject_ = true;
        return Push(Context::kSpell);
      case Context::kEpisodes:
        // Room for a typical spell's episodes, so that records are not
        // moved as the first ones arrive.
        if (spell_.episodes.capacity() == 0) spell_.episodes.reserve(kEpisodes);
        spell_.episodes.emplace_back();
        return Push(Context::kEpisode);
      case Context::kSpell:
        if (pending_ == Pending::kEpisodes) episodesBroken_ = true;
        return Skip();
      case Context::kEpisode:
      case Context::kList:
        return Skip();
    }
    return Skip();
  }

  bool StartArray() {
    if (skipped_ > 0 || depth_ == 0) return Skip();
    switch (Top()) {
      case Context::kRoot:
        if (pending_ == Pending::kExtraSpellItems) return PushList(&request_.extraSpellItems);
        if (pending_ == Pending::kExtraEpisodeItems) return PushList(&request_.extraEpisodeItems);
        return Skip();
      case Context::kSpell:
        if (pending_ == Pending::kEpisodes) return Push(Context::kEpisodes);
        return pending_ == Pending::kField ? PushList(nullptr) : Skip();
      case Context::kEpisode:
        return pending_ == Pending::kField ? PushList(nullptr) : Skip();
      case Context::kEpisodes:
        episodesBroken_ = true;
        return Skip();
      case Context::kList:
        return Skip();
    }
    return Skip();
  }

  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  // Contexts deeper than the request's own are skipped, never stacked.
  static constexpr size_t kDepth = 5;
  static constexpr size_t kKnownListItems = 16;
  static constexpr size_t kEpisodes = 4;

  Context Top() const { return stack_[depth_ - 1]; }

  std::string_view Text(const char* text, rapidjson::SizeType length) const {
    return mayHoldNul_ ? UpToNul(text, length) : std::string_view(text, length);
  }

  Pending RootMember(const char* name, size_t length) {
    auto first = [](bool& seen, Pending pending) {
      if (seen) return Pending::kIgnored;
      seen = true;
      return pending;
    };
    if (NameIs(name, length, "Group")) return first(groupSeen_, Pending::kGroup);
    if (NameIs(name, length, "Spell")) return first(spellSeen_, Pending::kSpell);
    if (NameIs(name, length, "ExtraSpellItems")) {
      return first(extraSpellSeen_, Pending::kExtraSpellItems);
    }
    if (NameIs(name, length, "ExtraEpisodeItems")) {
      return first(extraEpisodeSeen_, Pending::kExtraEpisodeItems);
    }
    return Pending::kIgnored;
  }

  // A known name is kept as its id; any other is copied, since the
  // reader reuses the bytes of `name` for the value.
  void Field(FieldRecord& record, std::string_view name) {
    pending_ = Pending::kField;
    record_ = &record;
    fieldKnown_ = FindFieldId(name, &fieldId_);
    if (!fieldKnown_) field_.assign(name);
  }

  void SetField(std::string_view value) {
    if (fieldKnown_) {
      record_->SetValue(fieldId_, value);
    } else {
      record_->SetValue(field_, value);
    }
  }

  // A known list starts with room for a typical episode's codes, so its
  // first items are not moved as it grows.
  FieldList& TakeFieldList() {
    if (!fieldKnown_) return record_->TakeList(field_);
    FieldList& list = record_->TakeList(fieldId_);
    if (list.capacity() == 0) list.reserve(kKnownListItems);
    return list;
  }

  bool Push(Context context) {
    stack_[depth_++] = context;
    pending_ = Pending::kIgnored;
    return true;
  }

  // A list of strings: `items` when given, else the list field of
  // `record_` named `field_`, taken at its first string.
  bool PushList(FieldList* items) {
    items_ = items;
    list_ = nullptr;
    return Push(Context::kList);
  }

  // A container nobody reads, and everything inside it.
  bool Skip() {
    ++skipped_;
    return true;
  }

  bool Close() {
    if (skipped_ > 0) {
      --skipped_;
    } else {
      --depth_;
    }
    pending_ = Pending::kIgnored;
    return true;
  }

  // A string (`text`) or another scalar (null) where a value stands.
  bool Value(const char* text, rapidjson::SizeType length = 0) {
    if (skipped_ > 0 || depth_ == 0) return true;
    switch (Top()) {
      case Context::kRoot:
        if (pending_ == Pending::kGroup && text != nullptr) {
          groupIsString_ = true;
          request_.group.assign(Text(text, length));
        }
        break;
      case Context::kSpell:
        if (pending_ == Pending::kEpisodes) episodesBroken_ = true;
        if (pending_ == Pending::kField && text != nullptr) SetField(Text(text, length));
        break;
      case Context::kEpisode:
        if (pending_ == Pending::kField && text != nullptr) SetField(Text(text, length));
        break;
      case Context::kEpisodes:
        episodesBroken_ = true;
        break;
      case Context::kList:
        if (text == nullptr) break;
        if (items_ != nullptr) {
          items_->emplace_back(Text(text, length));
        } else {
          if (list_ == nullptr) list_ = &TakeFieldList();
          list_->emplace_back(Text(text, length));
        }
        break;
    }
    pending_ = Pending::kIgnored;
    return true;
  }

  Request& request_;
  Spell& spell_;
  Context stack_[kDepth] = {};
  size_t depth_ = 0;
  size_t skipped_ = 0;  // depth inside a container nobody reads
  Pending pending_ = Pending::kIgnored;
  FieldRecord* record_ = nullptr;  // kField, and its list
  bool fieldKnown_ = false;        // named by `fieldId_`, else by `field_`
  FieldId fieldId_ = FieldId::kId;
  std::pmr::string field_;
  FieldList* list_ = nullptr;   // a field's list, once taken
  FieldList* items_ = nullptr;  // or the request's extra items
  bool rootIsObject_ = false;
  bool groupSeen_ = false;
  bool groupIsString_ = false;
  bool spellSeen_ = false;
  bool spellIsObject_ = false;
  bool extraSpellSeen_ = false;
  bool extraEpisodeSeen_ = false;
  bool episodesBroken_ = false;
  const bool mayHoldNul_;
};

}  // namespace

bool ReadRequest(const char* text, Request& request, Spell& spell) {
  if (text == nullptr) return false;
  ArenaJsonAllocator allocator(spell.memory());
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ArenaJsonAllocator> reader(
      &allocator);
  rapidjson::StringStream stream(text);
  // Only the escape \u0000 puts a NUL into a text.
  RequestHandler handler(request, spell, std::strstr(text, "\\u0000") != nullptr);
  const rapidjson::ParseResult parsed =
      reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
  return !parsed.IsError() && handler.IsGroupingRequest();
}

}  // namespace kelda
