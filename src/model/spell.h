#ifndef KELDA_MODEL_SPELL_H_
#define KELDA_MODEL_SPELL_H_

#include <vector>

#include "model/field_record.h"

namespace kelda {

// One request's spell. It owns every record; `resultRecord` borrows the
// record reported at spell level: `fields` until a mode points it at an
// episode. Not copyable, because `resultRecord` points into the object.
struct Spell {
  Spell() = default;
  Spell(const Spell&) = delete;
  Spell& operator=(const Spell&) = delete;

  FieldRecord fields;
  FieldRecord* resultRecord = &fields;
  std::vector<FieldRecord> episodes;
};

}  // namespace kelda

#endif  // KELDA_MODEL_SPELL_H_
