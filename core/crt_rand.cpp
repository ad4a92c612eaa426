/*
 * Steps one shared 32-bit state and returns its bits 16 to 30; from state 1 the first draw is 41.
 */
#include "core/crt_rand.h"

namespace core {
namespace {
uint32_t g_state = 1;  // the run-time's initial state
}

void CrtSrand(uint32_t seed) { g_state = seed; }
int CrtRand() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}
uint32_t CrtRandState() { return g_state; }
void CrtSetRandState(uint32_t state) { g_state = state; }

}  // namespace core
