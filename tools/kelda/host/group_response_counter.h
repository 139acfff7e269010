#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_RESPONSE_COUNTER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_RESPONSE_COUNTER_H_

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "group_summary.h"

namespace kelda_tool {

// Counts plug-in responses into a GroupSummary with one SAX pass over the
// text, parsed in place: no document is built, and once the scratch space
// has grown to the largest response seen nothing is allocated per response
// (only a key the summary has not met yet is copied into it).
//
// The counts are exactly those of GroupSummary::CountResponse on the
// response parsed as a document: where an object names a member twice, the
// first one counts, as FindMember finds it; text that is not valid JSON
// counts as the answer "{}".
//
// Holds scratch space: one per thread (or per batch), not shared.
class ResponseCounter {
 public:
  ResponseCounter() = default;
  ResponseCounter(const ResponseCounter&) = delete;
  ResponseCounter& operator=(const ResponseCounter&) = delete;

  // Counts the NUL-terminated `response` to a request of `mode`, rewriting
  // the text in place (it is unusable afterwards).
  void Count(char* response, const std::string& mode, GroupSummary& summary);

 private:
  // Text inside the response being counted.
  struct View {
    const char* data = nullptr;
    std::size_t size = 0;
  };
  struct Error {
    View field, message, value;
  };
  // Frames of the open objects and arrays, innermost last.
  enum class Frame {
    Root,
    RootErrors,     // the root's first "Errors", an array
    Episodes,       // the root's first "Episodes", an array
    Episode,        // an object in it
    EpisodeErrors,  // an episode's first "Errors", an array
    ServiceLines,   // an episode's first "ServiceLine", an array
    Error,          // an object in one of the two error arrays
    Other,
  };
  // Members whose first occurrence counts, by object.
  enum Member : unsigned {
    kNone = 0,
    kSuccess = 1u << 0,
    kErrors = 1u << 1,
    kDominantServiceLine = 1u << 2,
    kDominantNpoc = 1u << 3,
    kEpisodes = 1u << 4,
    kServiceLine = 1u << 5,
    kField = 1u << 6,
    kMessage = 1u << 7,
    kValue = 1u << 8,
  };
  // What the current episode said.
  struct EpisodeFacts {
    unsigned seen = 0;
    bool success = false;
    bool serviceLines = false;  // a non-empty "ServiceLine"
    bool errors = false;        // a non-empty "Errors"
    View dominant;
    View npoc;
  };

  class Handler;
  friend class Handler;

  void Reset();
  void Commit(const std::string& mode, GroupSummary& summary);
  void AddError(const Error& error, GroupSummary& summary);
  const std::string& Text(View view, std::string& into) const;

  rapidjson::Reader reader_;
  std::vector<Frame> frames_;
  std::vector<std::size_t> elements_;  // values in each open array so far
  Member pending_ = kNone;             // the member whose value comes next
  unsigned rootSeen_ = 0;
  bool rootEmpty_ = true;
  bool success_ = false;
  bool spellHasDominant_ = false;
  View dominant_;
  View npoc_;
  std::vector<Error> rootErrors_;
  std::vector<Error> episodeErrors_;  // of every episode, in order
  Error error_;                       // the error object being read
  unsigned errorSeen_ = 0;
  EpisodeFacts episode_;
  std::size_t episodes_ = 0;
  std::size_t episodesWithErrors_ = 0;
  bool failingEpisode_ = false;
  bool anyServiceLine_ = false;
  bool firstEpisodeSeen_ = false;
  View firstDominant_;
  View firstNpoc_;
  std::string key_;  // scratch for summary keys
  std::string text_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_RESPONSE_COUNTER_H_
