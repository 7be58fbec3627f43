/*
 * Keeps the left-out bits; constant initialization never overwrites an earlier start-up call.
 */
#include "player/features.h"

namespace tuvo {

namespace {
constinit uint8_t g_leftOut = 0;
}

uint8_t PlayerLeftOutFeatures() { return g_leftOut; }
void SetPlayerLeftOutFeatures(uint8_t features) { g_leftOut = features; }

}  // namespace tuvo
