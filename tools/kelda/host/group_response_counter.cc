// The members a summary reads, and where:
//   root      "Success", "Errors" [{"Field","Message","Value"}...],
//             "DominantServiceLine", "DominantNpoc", "Episodes" [...]
//   episode   "Success", "Errors" [...], "ServiceLine" [...],
//             "DominantServiceLine", "DominantNpoc"
// Each object remembers which of these it has met, so a repeated member is
// read past like any other. What is read is kept as views into the text
// (parsed in place, so they stay valid) and counted once the whole text
// has parsed, in the order a walk of the document counts: the root's
// errors, then each episode's.
#include "group_response_counter.h"

#include <string_view>

namespace kelda_tool {

// Gathers the facts of one response in the scratch fields of ResponseCounter; nothing reaches the
// summary before Commit. The callbacks return true whatever they read, so a parse ends early on
// malformed text alone.
class ResponseCounter::Handler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ResponseCounter::Handler> {
 public:
  explicit Handler(ResponseCounter& counter) : c_(counter) {}

  bool StartObject() {
    Frame frame = Frame::Other;
    if (c_.frames_.empty()) {
      frame = Frame::Root;
    } else {
      // Counted before Push, so that the object adds to the array around it and not to its own new
      // counter.
      Element();
      if (Top() == Frame::Episodes) {
        frame = Frame::Episode;
        c_.episode_ = EpisodeFacts();
      } else if (Top() == Frame::RootErrors || Top() == Frame::EpisodeErrors) {
        frame = Frame::Error;
        c_.error_ = Error();
        // Cleared for each error object, so its own first "Field", "Message" and "Value" count. An
        // episode's marks are cleared with the rest of EpisodeFacts.
        c_.errorSeen_ = 0;
      }
    }
    Push(frame);
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    // Popped first: Top() further down is then the array around the object, which tells a root
    // error from an episode's.
    const Frame frame = Pop();
    if (frame == Frame::Episode) {
      const EpisodeFacts& episode = c_.episode_;
      ++c_.episodes_;
      // An episode with no "Success", or one that is not a boolean, counts as failing, because the
      // flag starts as false.
      if (!episode.success) c_.failingEpisode_ = true;
      // One such episode is enough for the whole spell. A non-empty dominant line counts even when
      // the "ServiceLine" array is empty.
      if (episode.serviceLines || episode.dominant.size > 0) c_.anyServiceLine_ = true;
      if (episode.errors) ++c_.episodesWithErrors_;
      if (!c_.firstEpisodeSeen_) {
        c_.firstEpisodeSeen_ = true;
        c_.firstDominant_ = episode.dominant;
        c_.firstNpoc_ = episode.npoc;
      }
    } else if (frame == Frame::Error) {
      (Top() == Frame::RootErrors ? c_.rootErrors_ : c_.episodeErrors_).push_back(c_.error_);
    }
    return true;
  }
  bool StartArray() {
    Frame frame = Frame::Other;
    if (!c_.frames_.empty()) {
      Element();
      // Taken while Top() is still the enclosing object, and before Push clears the pending
      // member.
      const Member member = Take();
      if (Top() == Frame::Root && member == kErrors) frame = Frame::RootErrors;
      if (Top() == Frame::Root && member == kEpisodes) frame = Frame::Episodes;
      if (Top() == Frame::Episode && member == kErrors) frame = Frame::EpisodeErrors;
      if (Top() == Frame::Episode && member == kServiceLine) frame = Frame::ServiceLines;
    }
    Push(frame);
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    // Read before Pop drops the counter. For ["A", {"B": 1}] the string makes it 1 and the object
    // 2; the number 1 goes to the object's own counter, so the array still ends at 2.
    const bool filled = c_.elements_.back() > 0;
    const Frame frame = Pop();
    if (frame == Frame::ServiceLines) c_.episode_.serviceLines = filled;
    if (frame == Frame::EpisodeErrors) c_.episode_.errors = filled;
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    // The early returns below leave it at kNone, so the value that follows is read past.
    c_.pending_ = kNone;
    unsigned* seen = nullptr;
    unsigned wanted = 0;
    switch (Top()) {
      case Frame::Root:
        // One key is enough, even an unread one: {"x": 1} counts as an unsuccessful spell, while
        // {} is an invalid request.
        c_.rootEmpty_ = false;
        seen = &c_.rootSeen_;
        wanted = kSuccess | kErrors | kDominantServiceLine | kDominantNpoc | kEpisodes;
        break;
      case Frame::Episode:
        seen = &c_.episode_.seen;
        wanted = kSuccess | kErrors | kDominantServiceLine | kDominantNpoc | kServiceLine;
        break;
      case Frame::Error:
        seen = &c_.errorSeen_;
        wanted = kField | kMessage | kValue;
        break;
      default:
        return true;
    }
    const Member member = Named(text, length);
    // Drops unknown names, names that belong to another kind of object, and repeats. The mark is
    // set whatever the value turns out to be: in {"Success": null, "Success": true} the null uses
    // up the member and success stays false.
    if ((member & wanted) == 0 || (*seen & member) != 0) return true;
    *seen |= member;
    c_.pending_ = member;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Element();
    const View view{text, length};
    // Inside an array this gives kNone, since Push cleared the pending member, so the strings of
    // an array match no member.
    const Member member = Take();
    if (Top() == Frame::Root) {
      if (member == kDominantServiceLine) {
        // Set for an empty string too: a root that names its dominant line, even as "", keeps the
        // first episode from standing in.
        c_.spellHasDominant_ = true;
        c_.dominant_ = view;
      } else if (member == kDominantNpoc) {
        c_.npoc_ = view;
      }
    } else if (Top() == Frame::Episode) {
      if (member == kDominantServiceLine) c_.episode_.dominant = view;
      if (member == kDominantNpoc) c_.episode_.npoc = view;
    } else if (Top() == Frame::Error) {
      if (member == kField) c_.error_.field = view;
      if (member == kMessage) c_.error_.message = view;
      if (member == kValue) c_.error_.value = view;
    }
    return true;
  }
  bool Bool(bool value) {
    Element();
    if (Take() == kSuccess) {
      if (Top() == Frame::Root) c_.success_ = value;
      if (Top() == Frame::Episode) c_.episode_.success = value;
    }
    return true;
  }
  // Numbers and null: none of the members read takes one.
  bool Default() {
    // Still counts as an element, so [null] is a filled array. Take then drops the pending member,
    // which keeps its default.
    Element();
    Take();
    return true;
  }

 private:
  static Member Named(const char* text, std::size_t length) {
    struct Name {
      std::string_view text;
      Member member;
    };
    static constexpr Name kNames[] = {
        {"Success", kSuccess},
        {"Errors", kErrors},
        {"DominantServiceLine", kDominantServiceLine},
        {"DominantNpoc", kDominantNpoc},
        {"Episodes", kEpisodes},
        {"ServiceLine", kServiceLine},
        {"Field", kField},
        {"Message", kMessage},
        {"Value", kValue},
    };
    // Compared by length and exact case, so "success" is not "Success".
    const std::string_view key(text, length);
    for (const Name& name : kNames) {
      if (name.text == key) return name.member;
    }
    return kNone;
  }

  Frame Top() const { return c_.frames_.empty() ? Frame::Other : c_.frames_.back(); }
  void Push(Frame frame) {
    // Both stacks grow and shrink together: the last counter belongs to the last frame.
    c_.frames_.push_back(frame);
    c_.elements_.push_back(0);
    c_.pending_ = kNone;
  }
  Frame Pop() {
    const Frame frame = c_.frames_.back();
    c_.frames_.pop_back();
    c_.elements_.pop_back();
    return frame;
  }
  void Element() {
    // The stack is empty here when the root itself is a plain value.
    if (!c_.elements_.empty()) ++c_.elements_.back();
  }
  // The member the value now read belongs to, once.
  Member Take() {
    const Member member = c_.pending_;
    c_.pending_ = kNone;
    return member;
  }

  ResponseCounter& c_;
};

void ResponseCounter::Reset() {
  // A parse that failed midway leaves frames open, and the next response would be read as nested
  // in them.
  frames_.clear();
  elements_.clear();
  pending_ = kNone;
  rootSeen_ = 0;
  rootEmpty_ = true;
  success_ = false;
  spellHasDominant_ = false;
  dominant_ = View();
  npoc_ = View();
  rootErrors_.clear();
  episodeErrors_.clear();
  episode_ = EpisodeFacts();
  episodes_ = 0;
  episodesWithErrors_ = 0;
  failingEpisode_ = false;
  anyServiceLine_ = false;
  firstEpisodeSeen_ = false;
  firstDominant_ = View();
  firstNpoc_ = View();
}

void ResponseCounter::Count(char* response, const std::string& mode, GroupSummary& summary) {
  Reset();
  Handler handler(*this);
  rapidjson::InsituStringStream stream(response);
  // The views point into `response`, so the caller's buffer has to stay untouched until Commit has
  // copied what it needs.
  const bool parsed = !reader_.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError();
  // A root that is no object leaves no Root frame behind, so rootEmpty_
  // stays set.
  if (!parsed || rootEmpty_) {
    // One bad response raises both counters and is not counted as a spell.
    ++summary.invalidRequests;
    ++summary.inputProblems;
    return;
  }
  Commit(mode, summary);
}

void ResponseCounter::Commit(const std::string& mode, GroupSummary& summary) {
  ++summary.spells;
  GroupSummary::ModeCounts& modeCounts = summary.modes[mode];
  ++modeCounts.spells;
  if (!success_) ++summary.spellsNotSuccessful;
  for (const Error& error : rootErrors_) AddError(error, summary);
  summary.episodes += episodes_;
  modeCounts.episodes += episodes_;
  summary.episodesWithErrors += episodesWithErrors_;
  for (const Error& error : episodeErrors_) AddError(error, summary);
  if (failingEpisode_) ++summary.spellsWithFailingEpisode;
  if (!anyServiceLine_) ++summary.spellsWithoutServiceLine;
  // A NAC answer has no dominant service line of its own: its first
  // episode stands for the spell.
  const bool fromEpisode = !spellHasDominant_ && firstEpisodeSeen_;
  // The NPoC follows the same choice as the service line: when the first episode stands in, a root
  // "DominantNpoc" is not used. A missing code is counted under the empty key.
  ++summary.spellsByServiceLine[Text(fromEpisode ? firstDominant_ : dominant_, text_)];
  ++summary.spellsByNpoc[Text(fromEpisode ? firstNpoc_ : npoc_, text_)];
}

void ResponseCounter::AddError(const Error& error, GroupSummary& summary) {
  // A view never filled has a null pointer, which is swapped for "" with size 0. The tab is where
  // Split in the run summary parts field from message.
  key_.assign(error.field.data == nullptr ? "" : error.field.data, error.field.size);
  key_ += '\t';
  key_.append(error.message.data == nullptr ? "" : error.message.data, error.message.size);
  // Looked up first, so a key already known builds no new map entry.
  auto counted = summary.errors.find(key_);
  if (counted == summary.errors.end()) counted = summary.errors.emplace(key_, 0).first;
  ++counted->second;
  // The value goes through text_ because key_ is in use as the index in this same statement.
  summary.errorValues[key_].Add(Text(error.value, text_), 1);
}

const std::string& ResponseCounter::Text(View view, std::string& into) const {
  // The result lasts until the next call with the same `into`.
  into.assign(view.data == nullptr ? "" : view.data, view.size);
  return into;
}

}  // namespace kelda_tool
