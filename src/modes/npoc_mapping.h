#ifndef KELDA_MODES_NPOC_MAPPING_H_
#define KELDA_MODES_NPOC_MAPPING_H_

#include <string>

#include <boost/unordered_map.hpp>

#include "model/field_record.h"
#include "refdata/reference_data.h"

namespace kelda {

// Sets a record's "DominantNpoc" from its "DominantServiceLine" through the
// table npocByServiceLine. The modes call it while the dominant service
// line still holds its internal code.
//
// Prepare and Reset run alone; afterwards SetDominantNpoc only reads the
// table and may run on many threads, each on its own record. The table is
// borrowed from the store and valid until the next load.
class NpocMapping {
 public:
  // Never fails: an empty table is accepted.
  void Prepare(const ReferenceData& data) { npocs_ = &data.npocByServiceLine; }
  void Reset() { npocs_ = nullptr; }

  // Takes "DominantServiceLine" (created as "" when absent) and writes
  // "DominantNpoc" only when the table maps that code. False, changing
  // nothing, while unprepared.
  bool SetDominantNpoc(FieldRecord& record) const;

 private:
  const boost::unordered_map<std::string, std::string>* npocs_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_MODES_NPOC_MAPPING_H_
