#ifndef KELDA_MODES_PROCEDURE_HIERARCHY_H_
#define KELDA_MODES_PROCEDURE_HIERARCHY_H_

#include "model/field_record.h"
#include "refdata/reference_data.h"

namespace kelda {

// Derives an episode's "DGVP": its procedure code of highest rank in the
// code list "ProcHier".
//
// Prepare and Reset run alone; after Prepare, DeriveDgvp only reads the
// list and may run on many threads, each on its own episode. The list is
// borrowed from the store and valid until the next load.
class ProcedureHierarchy {
 public:
  // False, leaving the component unprepared, when "ProcHier" is absent.
  bool Prepare(const ReferenceData& data);
  void Reset() { procHier_ = nullptr; }

  // Takes "Procedure" and "DGVP", then sets "DGVP" to the first code of the
  // highest rank above -1; keeps the earlier "DGVP" when no code wins.
  // False, changing nothing, while unprepared.
  bool DeriveDgvp(FieldRecord& episode) const;

 private:
  const CodeList* procHier_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_MODES_PROCEDURE_HIERARCHY_H_
