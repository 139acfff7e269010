#ifndef KELDA_MODEL_SPELL_H_
#define KELDA_MODEL_SPELL_H_

#include <memory_resource>
#include <vector>

#include "model/field_record.h"

namespace kelda {

// One request's spell. It owns every record; `resultRecord` borrows the
// record reported at spell level: `fields` until a mode points it at an
// episode. Not copyable, because `resultRecord` points into the object.
// Every record lives in `memory` (the call's arena while grouping).
struct Spell {
  explicit Spell(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : fields(memory), episodes(memory) {}
  Spell(const Spell&) = delete;
  Spell& operator=(const Spell&) = delete;

  std::pmr::memory_resource* memory() const { return episodes.get_allocator().resource(); }

  FieldRecord fields;
  FieldRecord* resultRecord = &fields;
  std::pmr::vector<FieldRecord> episodes;
};

}  // namespace kelda

#endif  // KELDA_MODEL_SPELL_H_
