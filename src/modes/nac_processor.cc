/*
 * Groups a spell by its first episode alone: it checks the episode, assigns its service lines,
 * takes the first as dominant, and then makes that episode the spell's result record. Prepare must
 * have succeeded first, since it connects the components to the reference data and fills the field
 * lists. Within an episode the order matters, because the dominant code is rewritten on the way:
 * bare for the NPoC, then prefixed for the output mapping.
 */
#include "modes/nac_processor.h"

#include "model/field_names.h"
#include "rules/evaluation_trace.h"

#include "validation/nac_validation.h"

namespace kelda {
namespace {

// Goes in front of the dominant code before the output mapping, so that mapping sees "NCB" plus
// the code.
constexpr const char* kServiceLinePrefix = "NCB";

}  // namespace

const char* NacProcessor::Name() const { return "NAC"; }
const char* NacProcessor::Description() const { return "Non-Admitted Consultations (NAC)"; }
int32_t NacProcessor::MaxEpisodes() const { return 1; }
bool NacProcessor::HideSpellOutput() const { return true; }

void NacProcessor::Reset() {
  validator.reset();
  lookup.Reset();
  procedureHierarchy.Reset();
  serviceLineRules.Reset();
  episodeDominance.Reset();
  npocMapping.Reset();
  outputCodeMapping.Reset();
  outputEpisodeFields.clear();
  outputSpellFields.clear();
  inputEpisodeFields.clear();
  inputSpellFields.clear();
}

void NacProcessor::PrepareValidation(const ReferenceData& data) {
  validator.reset();
  validator = MakeNacValidator(data);
}

bool NacProcessor::CheckEpisode(FieldRecord& episode) const {
  return CheckNacEpisode(validator.get(), episode);
}

// The lookup is prepared before the service line rules, which are given it. A failed step returns
// with the field lists still empty from Reset; the two mappings return nothing and cannot fail it.
bool NacProcessor::Prepare(const ReferenceData& data) {
  // Nothing may keep a reference into an earlier load, whatever step fails.
  Reset();
  PrepareValidation(data);
  if (!lookup.Prepare(data)) return false;
  if (!procedureHierarchy.Prepare(data)) return false;
  if (!serviceLineRules.Prepare(data, lookup, "NAC")) return false;
  if (!episodeDominance.Prepare(data)) return false;
  npocMapping.Prepare(data);
  outputCodeMapping.Prepare(data);

  outputEpisodeFields = {std::string(field_names::kDominantNpoc),
                         std::string(field_names::kDominantServiceLine)};
  outputSpellFields = {};
  inputEpisodeFields = {"PROCODET", "Age",      "SEX",       "ATTENDED", "REFSOURC",
                        "MAINSPEF", "TRETSPEF", "Diagnosis", "Procedure"};
  inputSpellFields = {};
  return true;
}

// The dominant service line is the first in rule-key order, not the best
// ranked. Its NPoC is looked up with the bare code, its output code with the
// prefixed one.
void NacProcessor::GroupEpisode(FieldRecord& episode, EvaluationContext& context) const {
  EvaluationTrace* const trace = TraceOf(context);
  procedureHierarchy.DeriveDgvp(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kDgvpDerived, episode, true);
  const bool assigned = serviceLineRules.Assign(episode, context);
  // The episode keeps its derived fields, but no dominant line is set and the unfinished step is
  // not traced.
  if (context.stopped()) return;
  if (trace != nullptr) trace->OnStep(GroupingStep::kServiceLinesAssigned, episode, true);
  if (assigned) {
    // front() needs a non-empty list, so this relies on Assign returning true only when the
    // episode has a service line. Creating the dominant field does not move the list being read.
    episode.SetValue(FieldId::kDominantServiceLine,
                     episode.TakeList(FieldId::kServiceLine).front());
  }
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeDominantChosen, episode, assigned);
  npocMapping.SetDominantNpoc(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeNpocSet, episode, true);
  // Prefixed in place, in the record's memory.
  if (episode.FindValue(FieldId::kDominantServiceLine) != nullptr) {
    // The Find above comes first because Take alone would create the field, and an episode without
    // a dominant line would then report an empty one.
    FieldValue& dominant = episode.TakeValue(FieldId::kDominantServiceLine);
    // An empty value stays empty instead of becoming a bare "NCB"; a code "X1" becomes "NCBX1".
    if (!dominant.empty()) dominant.insert(0, kServiceLinePrefix);
  }
  outputCodeMapping.MapDominantServiceLine(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeOutputCodeMapped, episode, true);
  outputCodeMapping.FinishServiceLines(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kServiceLinesFinished, episode, true);
}

GroupingResult NacProcessor::Process(Spell& spell, EvaluationTrace* givenTrace) const {
  // Decided before the trace or the spell is touched, so `resultRecord` stays as it was.
  if (spell.episodes.empty()) return GroupingResult::Declined();
  EvaluationTrace* const trace = TraceOf(givenTrace);
  // A consultation is its first episode; any others are left as they came.
  FieldRecord& episode = spell.episodes.front();
  if (trace != nullptr) trace->OnEpisode(0, episode);
  const bool passed = CheckEpisode(episode);
  if (trace != nullptr) trace->OnStep(GroupingStep::kEpisodeChecked, episode, passed);
  if (passed) {
    EvaluationContext context(trace);
    GroupEpisode(episode, context);
    // Returns before the success flag and `resultRecord` are set.
    if (context.stopped()) return GroupingResult::Stopped(context.stopReason());
  }
  // An episode that failed its check also gets here: the spell still counts as grouped, and the
  // errors decide the flag.
  episode.success = episode.errors.empty();
  // Points into the `episodes` vector, so adding episodes afterwards could leave it dangling.
  spell.resultRecord = &episode;
  return GroupingResult::Grouped();
}

}  // namespace kelda
