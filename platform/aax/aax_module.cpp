/*
 * Counts the module's live objects in a single atomic counter, raised when one is made and lowered
 * when one goes.
 */
#include "platform/aax/aax_module.h"

#include <atomic>

namespace aax_module {
namespace {
std::atomic<int32_t> objects{0};
} // namespace

void objectMade() { objects.fetch_add(1, std::memory_order_relaxed); }
void objectGone() { objects.fetch_sub(1, std::memory_order_relaxed); }
int32_t liveObjects() { return objects.load(std::memory_order_relaxed); }

} // namespace aax_module
