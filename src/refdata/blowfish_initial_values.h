#ifndef KELDA_REFDATA_BLOWFISH_INITIAL_VALUES_H_
#define KELDA_REFDATA_BLOWFISH_INITIAL_VALUES_H_

#include <cstdint>

namespace kelda {

// The standard initial P-array and the four S-boxes (S0 to S3, 256 words
// each, in that order). Read-only; every key schedule starts from a copy.
extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[1024];

}  // namespace kelda

#endif  // KELDA_REFDATA_BLOWFISH_INITIAL_VALUES_H_
