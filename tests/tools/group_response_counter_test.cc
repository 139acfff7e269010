// The SAX counter against the summary's own walk of a parsed document: for
// every response, in the plug-in's shapes and in shapes it never writes,
// both must count exactly alike.
#include "group_response_counter.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "group_summary.h"

namespace kelda_tool {
namespace {

// Copies into an ordered map, so that two summaries with equal counts print the same text whatever
// order their own maps iterate in.
template <typename Map>
std::map<std::string, typename Map::mapped_type> Sorted(const Map& map) {
  return {map.begin(), map.end()};
}

// Every count of a summary, in a stable order.
std::string Dump(const GroupSummary& summary) {
  // Both ways of counting are compared through this text, so a count left out here would go
  // unchecked in the differential test. One string also lets a failure show both sides in full.
  std::ostringstream out;
  out << "spells " << summary.spells << " episodes " << summary.episodes << " notSuccessful "
      << summary.spellsNotSuccessful << " failing " << summary.spellsWithFailingEpisode
      << " noServiceLine " << summary.spellsWithoutServiceLine << " episodesWithErrors "
      << summary.episodesWithErrors << " invalid " << summary.invalidRequests << " problems "
      << summary.inputProblems << "\n";
  for (const auto& mode : summary.modes) {
    out << "mode " << mode.first << " " << mode.second.spells << "/" << mode.second.episodes
        << "\n";
  }
  for (const auto& error : Sorted(summary.errors)) {
    out << "error " << error.first << " " << error.second << ":";
    // Uses at(), so each key in errors must have its entry in errorValues; one without would throw
    // here and fail the test.
    for (const auto& value : Sorted(summary.errorValues.at(error.first).counts)) {
      out << " [" << value.first << "]=" << value.second;
    }
    out << "\n";
  }
  for (const auto& line : Sorted(summary.spellsByServiceLine)) {
    out << "line [" << line.first << "] " << line.second << "\n";
  }
  for (const auto& npoc : Sorted(summary.spellsByNpoc)) {
    out << "npoc [" << npoc.first << "] " << npoc.second << "\n";
  }
  return out.str();
}

// As the pipeline counted before: the document, or "{}" for text that does
// not parse.
void CountByDocument(const std::string& response, const std::string& mode, GroupSummary& summary) {
  // ParseInsitu decodes strings inside the buffer and the document then points into it. The buffer
  // must therefore be writable, end in a NUL and outlive the document, which is why it is declared
  // first.
  std::vector<char> text(response.begin(), response.end());
  text.push_back('\0');
  rapidjson::Document document;
  document.ParseInsitu(text.data());
  // An empty object makes unreadable text count exactly as the answer {} does, which is the result
  // the SAX counter has to reach as well.
  if (document.HasParseError()) document.SetObject();
  summary.CountResponse(document, mode);
}

// Count gets a char pointer and no length, so the copy ends in a NUL. The buffer is new for each
// call while the counter belongs to the caller, which lets one counter read many responses in
// turn.
void CountBySax(ResponseCounter& counter, const std::string& response, const std::string& mode,
                GroupSummary& summary) {
  std::vector<char> text(response.begin(), response.end());
  text.push_back('\0');
  counter.Count(text.data(), mode, summary);
}

// One response with the mode it is counted under. The label is more than a message: the second
// test finds its rows by this text, so a changed label has to be changed there too.
struct Case {
  const char* what;
  const char* response;
  const char* mode;
};

// After the plug-in's shapes come those where a stream and a tree could differ. "not JSON" shows
// Success and the start of Episodes before it breaks off, yet must count as {}. Errors of the
// spell may arrive after its episodes, repeated members must not replace the first, and an Errors
// array under an unknown member belongs to neither spell nor episode.
const Case kCases[] = {
    {"APC, grouped",
     R"({"Success":true,"Id":"S1","DominantNpoc":"NP09","DominantServiceLine":"OC0069",)"
     R"("Episodes":[{"Id":"E1","Success":true,"DominantServiceLine":"OC0069",)"
     R"("ServiceLine":["OC0069"]},{"Id":"E2","Success":false,"Errors":[)"
     R"({"Field":"Diagnosis","Message":"is invalid","Value":"X99X","Index":"2"},)"
     R"({"Field":"Procedure","Message":"is invalid","Value":"X99X","Index":"0"}]}]})",
     "APC"},
    {"APC, no service line",
     R"({"Success":true,"Id":"S2","DominantServiceLine":"","Episodes":[)"
     R"({"Id":"E3","Success":true,"DominantServiceLine":"","ServiceLine":[]}]})",
     "APC"},
    {"NAC: the first episode stands for the spell",
     R"({"Success":true,"Id":"S3","Episodes":[{"Id":"E4","Success":true,)"
     R"("DominantNpoc":"NP00","DominantServiceLine":"OC0009"},)"
     R"({"Id":"E5","Success":true,"DominantNpoc":"NP99","DominantServiceLine":"OC9999"}]})",
     "NAC"},
    {"not successful, spell errors",
     R"({"Success":false,"Errors":[{"Field":"PLUGIN",)"
     R"("Message":"Unknown"}],"Episodes":[{"Id":"E6"}]})",
     "apc"},
    {"the answer {}", "{}", ""},
    {"not JSON", R"({"Success":true,"Episodes":[)", "APC"},
    {"an array", R"([{"Success":true}])", "APC"},
    {"a string", R"("Success")", "APC"},
    {"the spell's errors after its episodes",
     R"({"Episodes":[{"Success":true,"Errors":[{"Field":"A","Message":"m","Value":"1"}]}],)"
     R"("Success":true,"Errors":[{"Field":"B","Message":"m","Value":"2"}]})",
     "APC"},
    {"repeated members: the first counts",
     R"({"Success":true,"Success":false,"DominantServiceLine":7,"DominantServiceLine":"L2",)"
     R"("DominantNpoc":"N1","DominantNpoc":"N2","Errors":[{"Field":"F","Field":"G",)"
     R"("Message":1,"Message":"m","Value":"v","Value":"w"}],"Errors":[{"Field":"H"}],)"
     R"("Episodes":[{"Success":false,"Success":true,"ServiceLine":[],"ServiceLine":["X"],)"
     R"("DominantServiceLine":"E1","DominantServiceLine":"E2"}],"Episodes":[{"Success":true}]})",
     "APC"},
    {"members of other types",
     R"({"Success":"true","DominantServiceLine":null,"DominantNpoc":["N"],"Errors":{},)"
     R"("Episodes":[1,"two",[{"Success":true}],{"Success":1,"ServiceLine":"L",)"
     R"("DominantServiceLine":{"x":"y"},"Errors":[3,{"Field":["F"],"Value":null}]},)"
     R"({"Success":true,"DominantServiceLine":"L9","DominantNpoc":"N9"}]})",
     "NAC"},
    {"nested look-alikes are not counted",
     R"({"Success":true,"Id":{"Episodes":[{"Success":false}],"Errors":[{"Field":"X"}]},)"
     R"("Episodes":[{"Success":true,"Extra":{"Errors":[{"Field":"Y"}],"ServiceLine":["Z"]},)"
     R"("Errors":[{"Field":"Q","Message":"m","Value":"v","More":{"Field":"R"}}]}]})",
     "APC"},
    {"escapes and an empty error object",
     R"({"Success":true,"DominantServiceLine":"O\u0043\"1","Episodes":[{"Success":true,)"
     R"("ServiceLine":[null],"Errors":[{}]}],"Errors":[{"Field":"a\tb","Value":"\u00e9"}]})",
     "APC"},
    {"no episodes", R"({"Success":true,"Id":"S9","DominantNpoc":"N"})", "APC"},
};

TEST(ResponseCounter, CountsEveryResponseAsTheDocumentWalkDoes) {
  ResponseCounter counter;  // one for all: nothing may leak from one to the next
  GroupSummary bySax;
  GroupSummary byDocument;
  // Each row is counted twice on each side: into new summaries, so that a failure names its
  // response, and into running totals, so that adding to counts already there is compared as well.
  for (const Case& row : kCases) {
    GroupSummary one;
    GroupSummary reference;
    CountBySax(counter, row.response, row.mode, one);
    CountByDocument(row.response, row.mode, reference);
    EXPECT_EQ(Dump(one), Dump(reference)) << row.what << ": " << row.response;
    CountBySax(counter, row.response, row.mode, bySax);
    CountByDocument(row.response, row.mode, byDocument);
  }
  EXPECT_EQ(Dump(bySax), Dump(byDocument));
  // The table reaches what it is meant to: each count moved.
  EXPECT_GT(byDocument.invalidRequests, 0u);
  // Two sides that both counted nothing would also agree; these checks on the reference totals
  // rule that out.
  EXPECT_GT(byDocument.spellsNotSuccessful, 0u);
  EXPECT_GT(byDocument.spellsWithFailingEpisode, 0u);
  EXPECT_GT(byDocument.spellsWithoutServiceLine, 0u);
  EXPECT_GT(byDocument.episodesWithErrors, 0u);
  // Counts distinct keys of field and message, not occurrences: Diagnosis, Procedure, PLUGIN and F
  // already make four.
  EXPECT_GT(byDocument.errors.size(), 3u);
}

TEST(ResponseCounter, CountsTheFirstOfRepeatedMembersAndTheFirstEpisodeOfNac) {
  // One fixed expectation beside the differential check, so that both
  // cannot drift together.
  ResponseCounter counter;
  // Takes both rows, so the figures below are sums: one episode from the first row and two from
  // the second make 3.
  GroupSummary summary;
  for (const char* what :
       {"repeated members: the first counts", "NAC: the first episode stands for the spell"}) {
    const Case* row = std::find_if(std::begin(kCases), std::end(kCases),
                                   [&](const Case& c) { return std::string(c.what) == what; });
    // Stops the test when no row has the label, since row is dereferenced next.
    ASSERT_NE(row, std::end(kCases));
    CountBySax(counter, row->response, row->mode, summary);
  }
  EXPECT_EQ(summary.spells, 2u);
  EXPECT_EQ(summary.episodes, 3u);
  EXPECT_EQ(summary.spellsNotSuccessful, 0u);
  // The repeated row's episode says false and then true; the first value counts, so it fails. Both
  // NAC episodes succeed.
  EXPECT_EQ(summary.spellsWithFailingEpisode, 1u);
  EXPECT_EQ(summary.spellsWithoutServiceLine, 0u);
  // The key is field, tab, message. F stands before G, and the first Message is the number 1,
  // which gives empty text: the later "m" does not step in for it.
  EXPECT_EQ(summary.errors.at("F\t"), 1u);
  EXPECT_EQ(summary.errorValues.at("F\t").counts.at("v"), 1u);
  // The spell's own "DominantServiceLine" is no string: its first episode's.
  EXPECT_EQ(summary.spellsByServiceLine.at("E1"), 1u);
  // ... and its NPoC with it, though the spell names one.
  EXPECT_EQ(summary.spellsByNpoc.count("N1"), 0u);
  // The episode that supplied E1 names no NPoC, so its spell is counted under the empty name.
  EXPECT_EQ(summary.spellsByNpoc.at(""), 1u);
  // OC0009 and NP00 are those of the first NAC episode; its second has OC9999 and NP99, so taking
  // the last one would fail here.
  EXPECT_EQ(summary.spellsByServiceLine.at("OC0009"), 1u);
  EXPECT_EQ(summary.spellsByNpoc.at("NP00"), 1u);
}

}  // namespace
}  // namespace kelda_tool
