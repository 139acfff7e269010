/*
 * Decides whether a JSON line is sent as it is, sent rewritten or refused, and can explain
 * afterwards why a line was answered with "{}". The constructor turns the schema into field tables
 * that Prepare only reads. With no group, coercion or normaliser set, Prepare runs RequestScanner
 * over a copy of the line and leaves the facts in the Workspace; otherwise it builds a document,
 * edits its members in place and writes it out. On either path a line that does not parse is sent
 * unchanged and adds nothing to the notes.
 */
#include "group_json_request.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "group_csv_header.h"
#include "group_value_coercion.h"

namespace kelda_tool {
namespace {

using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>,
                                            rapidjson::MemoryPoolAllocator<>>;

// NaN and infinities parse as numbers instead of failing the whole line, so CoerceValue gets to
// judge them; full precision gives it the nearest double to the number written.
constexpr unsigned kCoerceFlags =
    rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag;

// A prefix test: "Episodes" and "Episodes2" match, "Episode" does not. The length is checked first
// because the eight bytes are read without looking for an end.
bool IsEpisodesMember(const rapidjson::Value& name) {
  return name.GetStringLength() >= 8 && std::string(name.GetString(), 8) == "Episodes";
}

const char* TypeName(const rapidjson::Value& value) {
  if (value.IsArray()) return "an array";
  if (value.IsString()) return "a string";
  if (value.IsNumber()) return "a number";
  if (value.IsBool()) return "a boolean";
  if (value.IsNull()) return "null";
  return "an object";
}

// How a value differs from what the plug-in reads for the field, if it does.
bool IgnoredKind(const rapidjson::Value& value, bool list, InputNotes::Ignored& kind) {
  if (value.IsNull()) return false;  // the same as an absent member
  // `kind` is written only when the answer is true. One element that is not a string is enough to
  // report a list, so the search ends at the first.
  if (list) {
    if (value.IsString()) {
      kind = InputNotes::Ignored::StringForList;
      return true;
    }
    if (value.IsArray()) {
      for (const auto& element : value.GetArray()) {
        if (!element.IsString()) {
          kind = InputNotes::Ignored::NonStringElements;
          return true;
        }
      }
      return false;
    }
  } else {
    if (value.IsString()) return false;
    if (value.IsArray()) {
      kind = InputNotes::Ignored::ListForSingle;
      return true;
    }
  }
  kind = value.IsNumber() ? InputNotes::Ignored::Number
         : value.IsBool() ? InputNotes::Ignored::Boolean
                          : InputNotes::Ignored::Object;
  return true;
}

// One frame per open object or array, innermost last. List is the array of a list field directly
// in the spell or an episode; Skip is anything whose place in the request gives its content no
// meaning here.
enum class ScanFrame { Root, Spell, Episodes, Episode, List, Skip };

// A workspace keeps the copy of a line up to this size for the next line.
constexpr std::size_t kKeptLineBytes = std::size_t{1} << 20;

}  // namespace

// What a scan keeps from line to line: only its storage is reused.
struct JsonRequestPreparer::Workspace::State {
  rapidjson::Reader reader;
  // In-place parsing writes decoded strings over the text, so it needs a copy it may change.
  std::vector<char> text;  // the line, parsed in place
  std::vector<ScanFrame> frames;
  // A set, so that a field with the same kind of ignored value in many episodes counts once for
  // the line.
  std::set<std::pair<std::string, InputNotes::Ignored>> ignored;
  RequestFacts facts;
  bool scanned = false;
};

// Constructor and destructor are defined here because the header only declares State, and
// unique_ptr needs the complete type to create and delete it.
JsonRequestPreparer::Workspace::Workspace() : state_(std::make_unique<State>()) {}
JsonRequestPreparer::Workspace::~Workspace() = default;

// The pointer leads into the workspace, so the next Prepare with the same workspace overwrites
// what it shows.
const RequestFacts* JsonRequestPreparer::Workspace::facts() const {
  return state_->scanned ? &state_->facts : nullptr;
}

namespace {

// Looks at a request that goes as it is, without building a document: the
// root's "Group", the episodes, the members of the fields grouping reads
// whose values the plug-in ignores, and the facts ReadRequestFacts reads
// (the first "Group" of the root that is a string, the first "Id" of a
// "Spell" object that is a string).
class RequestScanner : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestScanner> {
 public:
  using State = JsonRequestPreparer::Workspace::State;

  // `fields`: the fields grouping reads, true for a list.
  RequestScanner(const FieldNameIndex& fields, State& state) : fields_(fields), s_(state) {
    // A parse that stopped at an error leaves its open frames behind; without clearing them the
    // next line's root would be taken for a nested object.
    s_.frames.clear();
    s_.ignored.clear();
    s_.facts.group.clear();
    s_.facts.spellId.clear();
  }

  std::uint64_t episodes = 0;

  bool StartObject() {
    Take();
    ScanFrame frame = ScanFrame::Skip;
    if (s_.frames.empty()) {
      frame = ScanFrame::Root;
    } else if (Top() == ScanFrame::Root && KeyIs("Spell")) {
      frame = ScanFrame::Spell;
    } else if (Top() == ScanFrame::Episodes) {
      frame = ScanFrame::Episode;
      ++episodes;
    } else {
      // Must come before Push: Value looks at the top frame, which has to be the one that holds
      // this object, not the object itself.
      Value(InputNotes::Ignored::Object);
    }
    Push(frame);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return Pop(); }
  bool StartArray() {
    // Ends the wait for a fact: in "Group": ["a"] the "a" must not be taken for the group.
    Take();
    ScanFrame frame = ScanFrame::Skip;
    const bool member = Top() == ScanFrame::Spell || Top() == ScanFrame::Episode;
    // Tested before the field lookup, so a spell member with this prefix is read as episodes even
    // if its name is also a field.
    if (Top() == ScanFrame::Spell && key_.size >= 8 && std::memcmp(key_.data, "Episodes", 8) == 0) {
      frame = ScanFrame::Episodes;
    } else if (member && Known() != nullptr) {
      if (*Known()) {
        frame = ScanFrame::List;
        // Kept apart from key_, which an object inside the list overwrites: in ["a", {"x": 1}, 2]
        // the 2 is still reported under the list's name.
        list_ = key_;
      } else {
        Value(InputNotes::Ignored::ListForSingle);
      }
    } else if (Top() == ScanFrame::List) {
      s_.ignored.emplace(list_.Text(), InputNotes::Ignored::NonStringElements);
    }
    Push(frame);
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return Pop(); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    key_ = View{text, length};
    known_ = nullptr;
    if (Top() == ScanFrame::Spell || Top() == ScanFrame::Episode)
      known_ = fields_.Find(text, length);
    awaiting_ = Awaiting::Nothing;
    // The wait goes on until a string has been found, so "Group": 1 followed by "Group": "b" gives
    // "b", while a second string is ignored.
    if (Top() == ScanFrame::Root && !haveGroup_ && KeyIs("Group")) awaiting_ = Awaiting::Group;
    if (Top() == ScanFrame::Spell && !haveSpellId_ && KeyIs("Id")) awaiting_ = Awaiting::SpellId;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    const Awaiting awaited = Take();
    if (awaited == Awaiting::Group) {
      s_.facts.group.assign(text, length);
      haveGroup_ = true;
    } else if (awaited == Awaiting::SpellId) {
      s_.facts.spellId.assign(text, length);
      haveSpellId_ = true;
    }
    if (Top() != ScanFrame::List && Known() != nullptr && *Known()) {
      Value(InputNotes::Ignored::StringForList);
    }
    return true;
  }
  // Null counts as an absent member, so nothing is noted, but it still uses up the wait set by its
  // key.
  bool Null() {
    Take();
    return true;
  }
  bool Bool(bool) { return Scalar(InputNotes::Ignored::Boolean); }
  bool Int(int) { return Scalar(InputNotes::Ignored::Number); }
  bool Uint(unsigned) { return Scalar(InputNotes::Ignored::Number); }
  bool Int64(std::int64_t) { return Scalar(InputNotes::Ignored::Number); }
  bool Uint64(std::uint64_t) { return Scalar(InputNotes::Ignored::Number); }
  bool Double(double) { return Scalar(InputNotes::Ignored::Number); }

 private:
  enum class Awaiting { Nothing, Group, SpellId };
  // A name in the line, which is parsed in place and outlives the scan.
  struct View {
    const char* data = "";
    std::size_t size = 0;
    std::string Text() const { return std::string(data, size); }
  };

  bool KeyIs(const char* name) const {
    return std::strlen(name) == key_.size && std::memcmp(name, key_.data, key_.size) == 0;
  }

  // With nothing open the answer is Skip, so handlers may ask before the root starts, and an array
  // at the root is not mistaken for part of a request.
  ScanFrame Top() const { return s_.frames.empty() ? ScanFrame::Skip : s_.frames.back(); }
  void Push(ScanFrame frame) { s_.frames.push_back(frame); }
  // Returns true so that the end handlers can pass it on; false would make the reader stop.
  bool Pop() {
    s_.frames.pop_back();
    return true;
  }
  // The fact the value now read would be, once.
  Awaiting Take() {
    const Awaiting awaited = awaiting_;
    awaiting_ = Awaiting::Nothing;
    return awaited;
  }
  // The kind of the member `key` of the spell or an episode, when grouping
  // reads it: true for a list. Looked up once, at its key: in an object a
  // value always follows its own key.
  const bool* Known() const {
    // known_ stays set while the field's own array is read, so the frame check is what keeps list
    // elements from being judged as the member's value.
    if (Top() != ScanFrame::Spell && Top() != ScanFrame::Episode) return nullptr;
    return known_;
  }
  void Value(InputNotes::Ignored kind) {
    if (Known() != nullptr) s_.ignored.emplace(key_.Text(), kind);
  }
  bool Scalar(InputNotes::Ignored kind) {
    Take();
    // A scalar in a list is reported under the list's name; elsewhere it is reported only if its
    // key is a field grouping reads.
    if (Top() == ScanFrame::List) {
      s_.ignored.emplace(list_.Text(), InputNotes::Ignored::NonStringElements);
    } else {
      Value(kind);
    }
    return true;
  }

  const FieldNameIndex& fields_;
  State& s_;
  View key_;
  View list_;
  Awaiting awaiting_ = Awaiting::Nothing;
  const bool* known_ = nullptr;
  // Flags rather than a test for empty text, since an empty string is also a found value and must
  // stop the search.
  bool haveGroup_ = false;
  bool haveSpellId_ = false;
};

}  // namespace

JsonRequestPreparer::JsonRequestPreparer(const GroupSchema& schema, Settings settings)
    : schema_(schema), settings_(std::move(settings)) {
  // This loop assigns whole entries with `list` false, so it has to run before the next one, which
  // sets `list` and adds fields not yet present.
  for (const std::string& field : FieldsGroupingReads(schema)) {
    fields_[field] = FieldKind{false, schema.HasLeadingZeros(field)};
  }
  for (const std::string& field : ListFieldsGroupingReads(schema)) fields_[field].list = true;
  std::vector<std::pair<std::string, bool>> listFields;
  for (const auto& field : fields_) listFields.emplace_back(field.first, field.second.list);
  listFields_ = FieldNameIndex(listFields);
}

void JsonRequestPreparer::CountOverLimit(const std::string& mode, std::uint64_t episodes,
                                         std::size_t input, const std::string& inputName,
                                         InputNotes& notes) const {
  // An unknown mode or a maximum of zero or less means no limit. The maximum itself is allowed:
  // with 50, a spell of 50 episodes is not counted and one of 51 is. The sign is checked before
  // the cast, which would make a negative maximum huge.
  const ModeSchema* known = schema_.Find(mode);
  if (known != nullptr && known->maxEpisodes > 0 &&
      episodes > static_cast<std::uint64_t>(known->maxEpisodes)) {
    ++notes.overEpisodeLimit[std::make_tuple(input, inputName, mode, known->maxEpisodes)];
  }
}

JsonRequestPreparer::Outcome JsonRequestPreparer::Prepare(
    const std::string& line, std::size_t input, const std::string& inputName,
    std::string& rewritten, std::string& refusal, InputNotes& notes) const {
  Workspace workspace;
  return Prepare(line, input, inputName, rewritten, refusal, notes, workspace);
}

JsonRequestPreparer::Outcome JsonRequestPreparer::Prepare(
    const std::string& line, std::size_t input, const std::string& inputName,
    std::string& rewritten, std::string& refusal, InputNotes& runNotes,
    Workspace& workspace) const {
  const bool rewrite = !settings_.group.empty() || settings_.coerce || settings_.normaliser;
  Workspace::State& state = *workspace.state_;
  // Set on both paths, so that facts() does not offer an earlier line's facts after a line that
  // was rewritten.
  state.scanned = !rewrite;
  if (!rewrite) {
    // The facts are those read before any parse error, as a reader that
    // stops at the error would have them.
    RequestScanner scanner(listFields_, state);
    // The extra byte is the terminating null, at which the in-place stream ends.
    state.text.assign(line.c_str(), line.c_str() + line.size() + 1);
    rapidjson::InsituStringStream stream(state.text.data());
    const bool parsed = !state.reader.Parse<rapidjson::kParseInsituFlag>(stream, scanner).IsError();
    // The copy of a long line is not kept for the next one.
    if (state.text.capacity() > kKeptLineBytes) std::vector<char>().swap(state.text);
    if (!parsed) return Outcome::AsIs;
    for (const auto& ignored : state.ignored) ++runNotes.ignoredValues[ignored];
    CountOverLimit(state.facts.group, scanner.episodes, input, inputName, runNotes);
    return Outcome::AsIs;
  }
  // Values of a small request fit in this stack memory; the pool turns to the heap when it is
  // full. The arenas and pools are declared before the document, so they outlive it.
  char valueArena[16 * 1024];
  char parseArena[4 * 1024];
  rapidjson::MemoryPoolAllocator<> values(valueArena, sizeof valueArena);
  rapidjson::MemoryPoolAllocator<> parse(parseArena, sizeof parseArena);
  Document document(&values, sizeof parseArena, &parse);
  if (settings_.coerce) {
    document.Parse<kCoerceFlags>(line.c_str(), line.size());
  } else {
    document.Parse(line.c_str(), line.size());
  }
  // The plug-in answers "{}" to these; ExplainInvalidRequest says why.
  if (document.HasParseError() || !document.IsObject()) return Outcome::AsIs;
  auto& allocator = document.GetAllocator();

  bool changed = false;
  if (!settings_.group.empty()) {
    rapidjson::Value group(settings_.group.c_str(),
                           static_cast<rapidjson::SizeType>(settings_.group.size()), allocator);
    auto found = document.FindMember("Group");
    if (found != document.MemberEnd()) {
      // Assignment in RapidJSON moves, leaving `group` null; the name and text stay valid because
      // the text was copied into the document's pool.
      found->value = group;
    } else {
      document.AddMember("Group", group, allocator);
    }
    changed = true;
  }
  // Read after the replacement above, so the episode limit is that of the mode the plug-in will
  // see.
  std::string mode;
  auto groupMember = document.FindMember("Group");
  if (groupMember != document.MemberEnd() && groupMember->value.IsString()) {
    mode = groupMember->value.GetString();
  }

  // Counted only for a line that is sent.
  InputNotes notes;
  // Counts per line, unlike `coerced` and `normalised`, which count per member: one field wrong in
  // 300 episodes adds 1 here, but 300 conversions add 300 there.
  std::set<std::pair<std::string, InputNotes::Ignored>> ignoredOnLine;
  std::string refused;
  // Looks at, and under the options rewrites, the members of an episode or
  // of the spell itself; false when --coerce refuses a value.
  auto visit = [&](rapidjson::Value& object, bool besideEpisodes) -> bool {
    // No step in the loop header: erasing a member already yields the next one, and stepping again
    // would pass over it.
    for (auto member = object.MemberBegin(); member != object.MemberEnd();) {
      const std::string field(member->name.GetString(), member->name.GetStringLength());
      auto kind = fields_.find(field);
      if (kind == fields_.end() || (besideEpisodes && IsEpisodesMember(member->name))) {
        ++member;
        continue;
      }
      if (settings_.coerce) {
        rapidjson::Value converted;
        std::string why;
        switch (CoerceValue(member->value, kind->second.list, kind->second.leadingZeros, converted,
                            allocator, why)) {
          // The first refusal ends the line. Edits already made are lost with the document, and
          // the local notes are not merged.
          case Coercion::Refused:
            refused = field + ": " + why + " (--coerce)";
            return false;
          case Coercion::Absent:
            member = object.EraseMember(member);
            changed = true;
            // Goes on with the loop, not the switch, so the erased member is neither normalised
            // nor stepped over.
            continue;
          case Coercion::Converted:
            member->value = converted;
            ++notes.coerced[field];
            changed = true;
            break;
          case Coercion::Unchanged:
            break;
        }
      } else {
        InputNotes::Ignored ignored;
        if (IgnoredKind(member->value, kind->second.list, ignored)) {
          ignoredOnLine.emplace(field, ignored);
        }
      }
      // Comes after coercion, so text made from a converted value is normalised too.
      if (settings_.normaliser != nullptr) {
        bool rewrote = false;
        auto normalise = [&](rapidjson::Value& text) {
          if (!text.IsString()) return;
          std::string value(text.GetString(), text.GetStringLength());
          if (!settings_.normaliser->Normalise(field, value)) return;
          // Copies into the pool, since `value` dies at the end of this call.
          text.SetString(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
          rewrote = true;
        };
        if (member->value.IsArray()) {
          for (auto& element : member->value.GetArray()) normalise(element);
        } else {
          normalise(member->value);
        }
        if (rewrote) {
          // Once per member, however many elements changed: a list with three rewritten strings
          // adds 1.
          ++notes.normalised[field];
          changed = true;
        }
      }
      ++member;
    }
    return true;
  };

  std::uint64_t episodes = 0;
  auto spell = document.FindMember("Spell");
  if (spell != document.MemberEnd() && spell->value.IsObject()) {
    // Episodes are summed over the members with the prefix: 3 in "Episodes" and 2 in "Episodes2"
    // make 5. Elements that are not objects are neither visited nor counted.
    for (auto& member : spell->value.GetObject()) {
      if (!IsEpisodesMember(member.name) || !member.value.IsArray()) continue;
      for (auto& episode : member.value.GetArray()) {
        if (!episode.IsObject()) continue;
        ++episodes;
        if (!visit(episode, false)) {
          refusal = refused;
          return Outcome::Refused;
        }
      }
    }
    // The spell's own members, beside its episodes.
    if (!visit(spell->value, true)) {
      refusal = refused;
      return Outcome::Refused;
    }
  }
  for (const auto& ignored : ignoredOnLine) ++notes.ignoredValues[ignored];
  CountOverLimit(mode, episodes, input, inputName, notes);
  if (!notes.coerced.empty() || !notes.normalised.empty() || !notes.ignoredValues.empty() ||
      !notes.overEpisodeLimit.empty()) {
    runNotes.Merge(notes);
  }
  // When coercion and normalising found nothing to alter, the original bytes go out, with their
  // spacing and number spelling intact. A replaced "Group" always counts as a change, even if the
  // name is the same.
  if (!rewrite || !changed) return Outcome::AsIs;
  rapidjson::StringBuffer buffer;
  // The writer must accept NaN and infinities because kCoerceFlags lets them in, also in members
  // grouping does not read; without the flag, writing would stop at the first one.
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
      writer(buffer);
  document.Accept(writer);
  rewritten.assign(buffer.GetString(), buffer.GetSize());
  return Outcome::Rewritten;
}

std::string ExplainInvalidRequest(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t\r");
  rapidjson::Document document;
  document.Parse(line.c_str(), line.size());
  // Checked ahead of the general parse error, since an array spread over several lines gives a
  // first line such as "[" that is not valid JSON by itself.
  if (first != std::string::npos && line[first] == '[' &&
      (document.HasParseError() || document.IsArray())) {
    return "a JSON array, not a request: if the file is one JSON array, write one request per "
           "line";
  }
  if (document.HasParseError()) {
    // The offset counts from 0: "{a}" is reported at 1.
    return std::string("not valid JSON at byte offset ") +
           std::to_string(document.GetErrorOffset()) + ": " +
           rapidjson::GetParseError_En(document.GetParseError());
  }
  if (!document.IsObject())
    return std::string("the line is ") + TypeName(document) + ", not an object";
  auto group = document.FindMember("Group");
  if (group == document.MemberEnd()) return "no \"Group\"";
  if (!group->value.IsString()) return "\"Group\" is not a string";
  auto spell = document.FindMember("Spell");
  if (spell == document.MemberEnd()) return "no \"Spell\"";
  if (!spell->value.IsObject()) return "\"Spell\" is not an object";
  for (const auto& member : spell->value.GetObject()) {
    if (!IsEpisodesMember(member.name)) continue;
    const std::string name(member.name.GetString(), member.name.GetStringLength());
    if (!member.value.IsArray()) return "\"" + name + "\" is not an array";
    rapidjson::SizeType index = 0;
    for (const auto& episode : member.value.GetArray()) {
      // Counted up before the check, so the first episode is number 1 in the message.
      ++index;
      if (!episode.IsObject()) {
        return "episode " + std::to_string(index) + " of \"" + name + "\" is not an object";
      }
    }
  }
  // Reached when the checks above found nothing wrong, which includes a spell without any episodes
  // member.
  return "the plug-in answered \"{}\"";
}

}  // namespace kelda_tool
