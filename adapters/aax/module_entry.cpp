// The module's own part of registration: the describe routine the layer's exports call.
// Built into the module itself, never into a library.
#include "adapters/aax/aaxwrap_describe.h"
#include "platform/aax/aax_module.h"

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) { return AAXWrap_DescribeEffect(collection); }
