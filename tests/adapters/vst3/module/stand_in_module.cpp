// The effect of the stand-in module the module tests load until the product's effect exists:
// made the VST 2.4 way, ticked by the shared idle timer like the product's.
#include "tests/adapters/vst3/support/fake_effect.h"

AudioEffect* createEffectInstance(audioMasterCallback host) {
    FakeEffect::Options options;
    options.registered = true;
    return new FakeEffect(host, options);
}
