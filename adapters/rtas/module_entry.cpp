// The module's own part: the product editor that every process of the module makes. Built into
// the module itself, never into a library.
#include "editor/plug_ed.h"

namespace {

// Installed when the module is loaded, before a host can make any process.
[[maybe_unused]] const bool productEditorInstalled = [] {
    installProductEditor();
    return true;
}();

} // namespace
