#ifndef KELDA_MODES_OUTPUT_CODE_MAPPING_H_
#define KELDA_MODES_OUTPUT_CODE_MAPPING_H_

#include <string>

#include <boost/unordered_map.hpp>

#include "model/field_record.h"
#include "refdata/reference_data.h"

namespace kelda {

// Converts internal service-line codes to the codes the response reports,
// through the table outputCodeByServiceLine; a code the table lacks stays
// as it is. The modes call it after every step that reads internal codes.
//
// Prepare and Reset run alone; afterwards the operations only read the
// table and may run on many threads, each on its own record. The table is
// borrowed from the store and valid until the next load.
class OutputCodeMapping {
 public:
  // Never fails: an empty table is accepted.
  void Prepare(const ReferenceData& data) { outputCodes_ = &data.outputCodeByServiceLine; }
  void Reset() { outputCodes_ = nullptr; }

  // Takes "DominantServiceLine" and replaces it by its output code. False,
  // changing nothing, while unprepared.
  bool MapDominantServiceLine(FieldRecord& record) const;

  // Converts every code of "ServiceLine" in place, then takes the list and
  // sorts it byte-wise ascending, keeping duplicates. False, changing
  // nothing, while unprepared.
  bool FinishServiceLines(FieldRecord& episode) const;

 private:
  const boost::unordered_map<std::string, std::string>* outputCodes_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_MODES_OUTPUT_CODE_MAPPING_H_
