/*
 * Holds one process-wide atomic switch, on by default, readable and settable from any thread.
 */
#include "maps/image/ImageMessages.h"

#include <atomic>

namespace trek {

namespace {
std::atomic<bool> g_errorMessages{true};
}  // namespace

void SetMapErrorMessagesEnabled(bool on) { g_errorMessages = on; }
bool MapErrorMessagesEnabled() { return g_errorMessages; }

}  // namespace trek
