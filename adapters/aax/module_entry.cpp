// The module's own part of registration: the describe routine the layer's exports call, and the
// product editor that every effect of the module makes. Built into the module itself, never into
// a library.
#include "adapters/aax/aaxwrap_describe.h"
#include "editor/plug_ed.h"
#include "platform/aax/aax_module.h"

namespace {

// Installed when the module is loaded, before a host can make any effect (hosts may create
// instances from a description they kept, without describing again).
[[maybe_unused]] const bool productEditorInstalled = [] {
    installProductEditor();
    return true;
}();

} // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) { return AAXWrap_DescribeEffect(collection); }
