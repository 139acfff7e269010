#ifndef KELDA_MODES_SPELL_DOMINANCE_H_
#define KELDA_MODES_SPELL_DOMINANCE_H_

#include "model/spell.h"
#include "refdata/reference_data.h"

namespace kelda {

// Chooses the spell's "DominantServiceLine" (in the spell's own fields)
// from the "ServiceLine" lists of all its episodes, by rank in the code list
// "KELDA_dom_sp".
//
// Prepare and Reset run alone; afterwards ChooseDominant only reads the list
// and may run on many threads, each on its own spell. The list is borrowed
// from the store and valid until the next load.
class SpellDominance {
 public:
  // False, leaving the component unprepared, when "KELDA_dom_sp" is absent.
  bool Prepare(const ReferenceData& data);
  void Reset() { ranks_ = nullptr; }

  // Every episode takes part, in spell order, whether or not it was
  // grouped; the lists are read without creating them and must still hold
  // internal codes. Writes the first service line of the highest rank above
  // -1 and returns true; writes nothing and returns false when none
  // qualifies or the spell has no episodes. False while unprepared.
  bool ChooseDominant(Spell& spell) const;

 private:
  const CodeList* ranks_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_MODES_SPELL_DOMINANCE_H_
