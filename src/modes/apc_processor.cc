/*
 * Groups a spell of several episodes in two passes. The first checks each episode and, if it
 * passes, derives its fields, assigns its service lines, and chooses and maps its dominant one;
 * then the spell's own dominant line is chosen from the episodes, and a second pass finishes their
 * service line lists. Prepare has to succeed first, since it connects the components to the
 * reference data and fills the field lists. Each step reports to the trace when there is one.
 */
#include "modes/apc_processor.h"

#include "model/field_names.h"
#include "rules/evaluation_trace.h"

#include "validation/apc_validation.h"

namespace kelda {

const char* ApcProcessor::Name() const { return "APC"; }
const char* ApcProcessor::Description() const { return "Admitted Patient Care (APC)"; }
// Only reported: Process loops over however many episodes the spell holds.
int32_t ApcProcessor::MaxEpisodes() const { return 87; }
bool ApcProcessor::HideSpellOutput() const { return false; }

void ApcProcessor::Reset() {
  validator.reset();
  lookup.Reset();
  serviceLineRules.Reset();
  procedureHierarchy.Reset();
  episodeDominance.Reset();
  spellDominance.Reset();
  npocMapping.Reset();
  outputCodeMapping.Reset();
  outputEpisodeFields.clear();
  outputSpellFields.clear();
  inputEpisodeFields.clear();
  inputSpellFields.clear();
}

void ApcProcessor::PrepareValidation(const ReferenceData& data) {
  // The old validator is destroyed before the new one is built, so none is left over if building
  // throws.
  validator.reset();
  validator = MakeApcValidator(data);
}

bool ApcProcessor::CheckEpisode(FieldRecord& episode) const {
  return CheckApcEpisode(validator.get(), episode);
}

bool ApcProcessor::Prepare(const ReferenceData& data) {
  // Nothing may keep a reference into an earlier load, whatever step fails.
  Reset();
  PrepareValidation(data);
  // Each early return leaves the four field lists empty, because Reset cleared them and they are
  // filled last. `lookup` goes before the service line rules, which are given it.
  if (!lookup.Prepare(data)) return false;
  if (!procedureHierarchy.Prepare(data)) return false;
  if (!serviceLineRules.Prepare(data, lookup, "APC")) return false;
  if (!episodeDominance.Prepare(data)) return false;
  if (!spellDominance.Prepare(data)) return false;
  // The two mappings return no result here, so they cannot make the preparation fail.
  npocMapping.Prepare(data);
  outputCodeMapping.Prepare(data);

  outputSpellFields = {std::string(field_names::kDominantNpoc),
                       std::string(field_names::kDominantServiceLine)};
  outputEpisodeFields = {std::string(field_names::kDominantNpoc),
                         std::string(field_names::kDominantServiceLine),
                         std::string(field_names::kServiceLine)};
  inputSpellFields = {};
  inputEpisodeFields = {"PROCODET", "Age",      "SEX",       "CLASSPAT", "ADMIMETH",
                        "MAINSPEF", "TRETSPEF", "Diagnosis", "Procedure"};
  return true;
}

// The NPoC is looked up with the internal code, so it comes before the
// output-code mapping replaces that code.
void ApcProcessor::GroupEpisode(FieldRecord& episode, EvaluationContext& context) const {
  EvaluationTrace* const trace = TraceOf(context);
  procedureHierarchy.DeriveDgvp(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kDgvpDerived, episode, true);
  serviceLineRules.Assign(episode, context);
  // Tested before the trace call, so a stopped assignment is not reported as a finished step. The
  // episode keeps what was derived so far.
  if (context.stopped()) return;
  if (trace != nullptr) trace->OnStep(GroupingStep::kServiceLinesAssigned, episode, true);
  // A false result does not end the grouping; the NPoC and output-code steps still run and only
  // the trace learns of it.
  const bool chosen = episodeDominance.ChooseDominant(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeDominantChosen, episode, chosen);
  npocMapping.SetDominantNpoc(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeNpocSet, episode, true);
  outputCodeMapping.MapDominantServiceLine(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeOutputCodeMapped, episode, true);
}

GroupingResult ApcProcessor::Process(Spell& spell, EvaluationTrace* givenTrace) const {
  EvaluationTrace* const trace = TraceOf(givenTrace);
  // One context serves all episodes, so a stop in any of them ends the whole spell.
  EvaluationContext context(trace);
  // Its errors make episodes fail but do not keep them from grouping.
  CheckApcSpell(spell);
  if (trace != nullptr) trace->OnStep(GroupingStep::kSpellChecked, spell.fields, true);
  for (size_t i = 0; i < spell.episodes.size(); ++i) {
    FieldRecord& episode = spell.episodes[i];
    if (trace != nullptr) trace->OnEpisode(i, episode);
    const bool passed = CheckEpisode(episode);
    if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeChecked, episode, passed);
    // An episode that fails its check is left ungrouped, but the loop goes on with the next.
    if (passed) {
      GroupEpisode(episode, context);
      // Leaves before the success flag of this episode is set. Later episodes are not checked, and
      // the spell-level steps do not run: a stop at the second of three episodes leaves only the
      // first with its outcome.
      if (context.stopped()) return GroupingResult::Stopped(context.stopReason());
    }
    // Taken from the error list rather than from `passed`, so errors added by the spell check or
    // during grouping count too.
    episode.success = episode.errors.empty();
  }

  // The spell's choice reads the episodes' internal codes, so the lists are
  // converted only afterwards.
  const bool chosen = spellDominance.ChooseDominant(spell);
  if (trace != nullptr) trace->OnStep(GroupingStep::kSpellDominantChosen, spell.fields, chosen);
  npocMapping.SetDominantNpoc(spell.fields);
  if (trace != nullptr) trace->OnStep(GroupingStep::kSpellNpocSet, spell.fields, true);
  outputCodeMapping.MapDominantServiceLine(spell.fields);
  if (trace != nullptr) trace->OnStep(GroupingStep::kSpellOutputCodeMapped, spell.fields, true);
  // Needs a loop of its own: finishing an episode in the first loop would convert its codes before
  // the spell's choice had read them.
  for (FieldRecord& episode : spell.episodes) {
    outputCodeMapping.FinishServiceLines(episode);
    if (trace != nullptr) trace->OnStep(GroupingStep::kServiceLinesFinished, episode, true);
  }

  spell.fields.success = spell.fields.errors.empty();
  return GroupingResult::Grouped();
}

}  // namespace kelda
