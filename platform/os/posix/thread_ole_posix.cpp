/*
 * On POSIX a ThreadOle only records the thread that constructed it.
 */
#include "platform/os/thread_ole.h"

namespace tallowmere::os {

ThreadOle::ThreadOle() : thread(std::this_thread::get_id()) {}

ThreadOle::~ThreadOle() = default;

} // namespace tallowmere::os
