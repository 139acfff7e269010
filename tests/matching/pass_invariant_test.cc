/*
 * Applies one change at a time to a copy of the same record and tests whether the check lets it
 * through. An allowed row calls the check directly, so a false alarm ends the test program, while
 * a forbidden row expects a debug death whose message contains "changed a".
 */
#include "matching/pass_invariant.h"

#include <functional>

#include <gtest/gtest.h>

#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

// The changes a pass may make pass the check; any other change fails it in
// debug builds (release builds check nothing).
TEST(PassInvariantCheck, AllowsOnlyTheChangesThePruningExpects) {
  // ServiceLine starts non-empty so that replacing can be told from appending: {"given"} may
  // become {"given", "SL1"} but not {"other"}, although that has the same length.
  const FieldRecord start =
      EpisodeBuilder().Value("SEX", "1").List("Diagnosis", {"X"}).List("ServiceLine", {"given"});
  const struct {
    const char* name;
    std::function<void(FieldRecord&)> change;
    bool allowed;
  } cases[] = {
      {"nothing", [](FieldRecord&) {}, true},
      {"trigger fields created empty",
       [](FieldRecord& e) {
         e.TakeValue("GateTriggerField");
         e.TakeValue("GateTriggerPos");
       },
       true},
      {"service line appended", [](FieldRecord& e) { e.AppendToList("ServiceLine", "SL1"); }, true},
      {"error attached", [](FieldRecord& e) { e.errors.emplace_back("SEX", "missing"); }, true},
      {"value changed", [](FieldRecord& e) { e.SetValue("SEX", "2"); }, false},
      {"other value created", [](FieldRecord& e) { e.TakeValue("DGVP"); }, false},
      {"trigger field created with text", [](FieldRecord& e) { e.SetValue("GateTriggerPos", "0"); },
       false},
      {"list changed", [](FieldRecord& e) { e.AppendToList("Diagnosis", "Y"); }, false},
      {"other list created", [](FieldRecord& e) { e.TakeList("Procedure"); }, false},
      {"service lines replaced", [](FieldRecord& e) { e.SetList("ServiceLine", {"other"}); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldRecord episode = start;
    // Must be built before the change, because the record as it stands here is what Check later
    // compares with.
    const PassInvariantCheck check(episode);
    c.change(episode);
    if (c.allowed) {
      check.Check(episode);
    } else {
      EXPECT_DEBUG_DEATH(check.Check(episode), "changed a");
    }
  }
}

}  // namespace
}  // namespace kelda::testing
