/*
 * Holds the one generator the process shares, starting from seed 1.
 */
#include "base/random.h"

namespace velmora::base {

CRandom& ProcessRandom() {
    static CRandom random;
    return random;
}

}  // namespace velmora::base
