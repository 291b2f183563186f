#pragma once
// What the module's exports share with the rest of our AAX layer: the count of live objects
// (a module may be unloaded only when none is left) and the effect's describe routine, which
// the effect module defines.
#include "platform/aax/aax_interfaces.h"

namespace aax_module {

void objectMade();
void objectGone();
int32_t liveObjects();

} // namespace aax_module

// Defined by the effect module: describes its effects into the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
