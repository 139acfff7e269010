// `kelda explain` on the bundled sample data: each kind of line of the trace
// and of --why-not, on requests whose grouping data/sample/README.md explains.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "explain_report.h"
#include "explained_request.h"
#include "plugin/prepared_release.h"
#include "plugin/request_answer.h"
#include "support/sample_data.h"

namespace kelda::testing {
namespace {

using kelda_test::ExampleSpellRequest;
using kelda_test::SampleDataFolder;
using kelda_tool::ExplainRequest;
using kelda_tool::ExplanationOf;
using kelda_tool::RenderJson;
using kelda_tool::RenderText;
using kelda_tool::WhyNot;

// Adult cardiac surgery and a bleeding disorder on one episode; a second
// episode with an invalid sex code.
constexpr const char* kTwoServiceLines =
    R"({"Group":"APC","Spell":{"Id":"S9","Episodes":[)"
    R"({"Id":"E1","SpellId":"S9","PROCODET":"RXX01","Age":"45","SEX":"1","CLASSPAT":"1",)"
    R"("ADMIMETH":"11","MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219","D66X"],)"
    R"("Procedure":["K401"]},)"
    R"({"Id":"E2","SpellId":"S9","PROCODET":"RXX01","Age":"45","SEX":"7","CLASSPAT":"1",)"
    R"("ADMIMETH":"11","MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219"],"Procedure":[]}]}})";

// Loads the sample release once for the whole suite, since the tests only put requests to it.
// Explain and Untraced answer from this same release, so a difference between their responses can
// come only from tracing.
class ExplainSample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Assigned before the assertion, so that TearDownTestSuite still has the object to delete when
    // loading fails.
    release_ = new PreparedRelease;
    ASSERT_TRUE(release_->LoadAndPrepare(SampleDataFolder()));
  }
  static void TearDownTestSuite() {
    delete release_;
    release_ = nullptr;
  }

  static std::string Untraced(const std::string& request) {
    // Room for 65536 bytes, zero-filled, so the result is an empty string if nothing is written.
    std::vector<char> buffer(1 << 16);
    AnswerRequest(*release_, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()),
                  nullptr);
    return buffer.data();
  }

  // The text `kelda explain` prints for the request, with --why-not when given.
  static std::string Explain(const std::string& request, const std::string& whyNot) {
    const auto explained = ExplainRequest(*release_, release_->referenceData, request);
    // Every case that renders text thereby also checks that tracing left the response unchanged.
    // EXPECT rather than ASSERT is needed here, because ASSERT cannot return from a function with
    // a result.
    EXPECT_EQ(explained.response, Untraced(request));
    std::string text = RenderText(ExplanationOf(*explained.trace));
    // The why-not text follows the trace, so one ordered list of expected lines can run from the
    // trace into it.
    if (!whyNot.empty()) text += RenderText(WhyNot(*explained.trace, whyNot).nodes);
    return text;
  }

  static PreparedRelease* release_;
};

PreparedRelease* ExplainSample::release_ = nullptr;

// One request with the lines its explanation must contain. A line is given from its first column,
// so its indentation is part of the check, but it may stop short of the end of the printed line.
// An empty `whyNot` asks for the trace alone.
struct LineCase {
  const char* what;
  std::string request;
  const char* whyNot;
  std::vector<const char*> lines;  // each must begin a line, in this order
};

// Checks the wording, the nesting and the order of the explanation. Other lines may stand between
// the expected ones, so a new kind of line in the trace does not break a case, while a reworded,
// reindented or moved line does.
TEST_F(ExplainSample, ShowsEachKindOfStep) {
  // Most cases share kTwoServiceLines. Its first episode yields SL01A at rank 90 and SL09B at rank
  // 35, so SL01A dominates and SL09B gets the lost-dominance answer. SL01B fails because K401 is
  // the only procedure and the threshold asks for 2 distinct values. The second episode has sex
  // code 7 and is rejected, which gives the validation lines and the "not grouped" answer. The
  // code asked about may be a service line, such as SL04A, or an output code, such as 09B.
  const std::vector<LineCase> cases = {
      {"validation error",
       kTwoServiceLines,
       "",
       {"episode 2 (E2)", "  validation failed: the episode is not grouped",
        "    check Age against ValidationLists Age: ok",
        "    check SEX against ValidationLists SEX",
        "      error added: SEX: is invalid (value \"7\")", "    check PROCODET is not blank: ok"}},
      {"spell check",
       R"({"Group":"APC","Spell":{"Episodes":[{"Id":"E1","PROCODET":"RXX01","Age":"45","SEX":"1",)"
       R"("CLASSPAT":"1","ADMIMETH":"11","MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219"]}]}})",
       "",
       {"episode 1 (E1)", "  spell checks: the episode fails, but it is still grouped",
        "    error added: Id: is blank", "  validation passed"}},
      {"derived DGVP",
       ExampleSpellRequest("S0002"),
       "",
       {"episode 2 (E0003)",
        "  DGVP K451: the first procedure of the highest ProcHier rank (rank 92)"}},
      {"gate held by a code at a position, output chosen",
       kTwoServiceLines,
       "",
       {"    rule 01A-CardiacSurgery", "      gate 1 held",
        "        gate condition 1: DataItemInList Diagnosis in list CardiacDiag (7 codes), "
        "window 1-1: Diagnosis code I219 at position 1 is in the list",
        "        output 1 (SL01A) held",
        "          output condition 1: DGVPInList Procedure in list CardiacSurgeryProcs (4 codes): "
        "DGVP K401 is in the list",
        "          adds SL01A to ServiceLine"}},
      {"dominance by rank",
       kTwoServiceLines,
       "",
       {"  ServiceLine: SL01A, SL09B", "  dominance by the ranks of KELDA_dom",
        "    SL01A: rank 90", "    SL09B: rank 35",
        "    chosen SL01A: the first of the highest rank (rank 90)",
        "  DominantNpoc A (ServiceLineToNPoC row of SL01A)",
        "  DominantServiceLine 01A (ServiceLineToOutputCode row of SL01A)", "spell",
        "    SL01A (episode 1): rank 90", "    chosen SL01A: the first of the highest rank"}},
      {"NAC output code",
       ExampleSpellRequest("S0004"),
       "",
       {"mode NAC",
        "  dominant service line SL01A: the first service line in rule-key order wins; no rank "
        "is consulted",
        "  DominantServiceLine NCB01A (ServiceLineToOutputCode row of NCBSL01A)"}},
      {"why-not for a failed gate",
       kTwoServiceLines,
       "SL04A",
       {"why not SL04A", "  episode 1 (E1)", "    rule 04A-CancerSurgery: did not produce SL04A",
        ("      gate 1: condition 1: DataItemInList Diagnosis in list CancerSurgeryDiag (4 codes), "
         "window 1-1: Diagnosis in the window: I219 at 1; none is in the list"),
        "  episode 2 (E2)", "    not grouped: validation failed"}},
      {"why-not for a lost dominance",
       kTwoServiceLines,
       "09B",
       {"why not 09B",
        "    rule 09B-Haemophilia: produced SL09B (rank 35) but lost dominance to SL01A (rank 90)",
        "  spell: lost to SL01A (rank 90)"}},
      {"why-not for a lost NAC choice",
       ExampleSpellRequest("S0004"),
       "SL01C",
       {"    rule 01C-Arrhythmia: produced SL01C but lost: rule 01A-CardiacSurgeryFollowUp, "
        "earlier in rule-key order, produced SL01A first"}},
      {"why-not for an output that did not hold",
       kTwoServiceLines,
       "SL01B",
       {"    rule 01B-ComplexPci: did not produce SL01B",
        "      gate 1 held, output 1 (SL01B): condition 1: SumDistinctValues Procedure in list "
        "PciProcs (2 codes), window 1-24, threshold 2: Procedure in the window: K401 at 1"}},
      {"why-not for a code no rule yields",
       kTwoServiceLines,
       "SL99",
       {"  no rule key of the APC rule set has an output SL99"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The added newline lets the very first line be found by the same search as the others, which
    // looks for a newline followed by the expected text.
    const std::string text = "\n" + Explain(c.request, c.whyNot);
    size_t from = 0;
    for (const char* line : c.lines) {
      const size_t at = text.find(std::string("\n") + line, from);
      // A missing line ends the whole test, so later cases do not run; the message prints the full
      // text to compare with.
      ASSERT_NE(at, std::string::npos) << "missing line: " << line << "\nin:" << text;
      // Steps past the newline just matched but not past the line, so the newline before the next
      // line can still be found. In "\na\nb", "a" matches at 0, the search resumes at 1 and "b"
      // matches at 2.
      from = at + 1;
    }
  }
}

// Checks the JSON form by parsing it back and reading one value from each part: mode, response,
// trace and why-not.
TEST_F(ExplainSample, JsonCarriesTheTraceAndTheResponse) {
  const auto explained =
      ExplainRequest(*release_, release_->referenceData, ExampleSpellRequest("S0001"));
  // Kept in a local because RenderJson takes the nodes by address, and the verdict they come from
  // is a temporary.
  const auto whyNot = WhyNot(*explained.trace, "SL02A").nodes;
  const std::string json = RenderJson(explained.trace->mode(), ExplanationOf(*explained.trace),
                                      &whyNot, explained.response);
  rapidjson::Document document;
  document.Parse(json.c_str());
  // Must stop the test here: the lookups below need a parsed object, and RapidJSON does not allow
  // reading a member that is absent.
  ASSERT_FALSE(document.HasParseError()) << json;
  EXPECT_STREQ(document["mode"].GetString(), "APC");
  // The response is carried as a JSON string, not as a nested object, so it can be compared
  // character for character with the untraced answer.
  EXPECT_EQ(std::string(document["response"].GetString()), Untraced(ExampleSpellRequest("S0001")));
  // The first episode is expected at index 1, after one other node of the trace.
  const auto& episode = document["trace"][1];
  EXPECT_STREQ(episode["kind"].GetString(), "episode");
  // Being the first child also shows that the episode had no spell-check errors, since those are
  // printed ahead of the validation result.
  EXPECT_STREQ(episode["children"][0]["text"].GetString(), "validation passed");
  EXPECT_STREQ(document["whyNot"][0]["text"].GetString(), "why not SL02A");
}

}  // namespace
}  // namespace kelda::testing
