#ifndef KELDA_TESTS_SUPPORT_RESPONSE_SHAPE_H_
#define KELDA_TESTS_SUPPORT_RESPONSE_SHAPE_H_

#include <string>

namespace kelda_test {

// True when `text` parses as one JSON object (nesting of any depth).
bool IsJsonObject(const std::string& text);

// The layout of a response with its values left out: members in order with
// their kinds, so that two plug-ins grouping by different rules can be
// compared. A string is s, a number n, booleans and null stay as they are;
// an array lists the shapes of its elements with a run of equal shapes
// written once, so a list of any length of codes is [s] and an empty one [].
//   {"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":false}]}
//   -> {Success:true,Id:s,Episodes:[{Id:s,Success:false}]}
// A text that is not JSON gives "not JSON".
std::string ResponseShape(const std::string& response);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_RESPONSE_SHAPE_H_
