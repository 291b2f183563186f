#pragma once
// Whether the calling thread is carrying out a change the host made (a value it set, a state it
// restored, a program it chose, automation in a block) or the effect loads a stored state. Hosts
// take every edit an effect reports as the user's own gesture (they write automation, record an
// undo step, mark the project modified), so such changes are never reported back as edits: the
// effect asks the host once to read all values again instead (request 42).
//
// Adapters wrap each host call that sets values in one scope; the effect's state readers open
// their own. Scopes nest and belong to the thread that opened them: the editor's gestures on
// another thread keep reaching the host.

namespace tallowmere {

class HostChangeScope {
public:
    HostChangeScope();
    ~HostChangeScope();
    HostChangeScope(const HostChangeScope&) = delete;
    HostChangeScope& operator=(const HostChangeScope&) = delete;
};

// True while the calling thread is inside a HostChangeScope.
bool inHostChange();

} // namespace tallowmere
