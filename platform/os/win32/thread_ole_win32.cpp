/*
 * Records whether OleInitialize succeeded and on which thread, so only that thread undoes it.
 */
#include "platform/os/thread_ole.h"

#include <ole2.h>

namespace tallowmere::os {

ThreadOle::ThreadOle() : initialised(SUCCEEDED(OleInitialize(nullptr))), thread(std::this_thread::get_id()) {}

ThreadOle::~ThreadOle() {
    if (initialised && std::this_thread::get_id() == thread)
        OleUninitialize();
}

} // namespace tallowmere::os
