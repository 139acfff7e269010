#ifndef KELDA_TESTS_SUPPORT_RECORD_DUMP_H_
#define KELDA_TESTS_SUPPORT_RECORD_DUMP_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "model/field_error.h"
#include "model/field_record.h"

namespace kelda_test {

// Test-only text dumps of the spell model, so that a table row can hold the
// whole expected outcome of a step as one string and a failure shows all of
// it. They read records only through FieldRecord's lookups that never create
// an entry, so a dump does not change what it shows.

// "name:value" for a single field, "name:[a,b]" for a list field,
// "name:value|[a,b]" when the record holds both, "name:-" when neither, for
// each of `names` in order, joined by spaces.
std::string FieldsText(const kelda::FieldRecord& record, std::initializer_list<const char*> names);

// "field code 'value' [index] section" per error, joined by "; ".
std::string ErrorsText(const std::pmr::vector<kelda::FieldError>& errors);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_RECORD_DUMP_H_
