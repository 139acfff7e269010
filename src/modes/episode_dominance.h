#ifndef KELDA_MODES_EPISODE_DOMINANCE_H_
#define KELDA_MODES_EPISODE_DOMINANCE_H_

#include "model/field_record.h"
#include "refdata/reference_data.h"

namespace kelda {

// Chooses an episode's "DominantServiceLine" from its "ServiceLine" list by
// rank in the code list "KELDA_dom".
//
// Prepare and Reset run alone; afterwards ChooseDominant only reads the list
// and may run on many threads, each on its own record. The list is borrowed
// from the store and valid until the next load.
class EpisodeDominance {
 public:
  // False, leaving the component unprepared, when "KELDA_dom" is absent.
  bool Prepare(const ReferenceData& data);
  void Reset() { ranks_ = nullptr; }

  // Sets "DominantServiceLine" to the first service line of the highest
  // rank above -1 and returns true; when none qualifies, writes nothing and
  // returns false. Reads "ServiceLine" without creating it. False, changing
  // nothing, while unprepared.
  bool ChooseDominant(FieldRecord& episode) const;

 private:
  const CodeList* ranks_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_MODES_EPISODE_DOMINANCE_H_
