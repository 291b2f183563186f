#pragma once
// The narrow face of the effect that the editor holds: the editor resets controls to defaults and
// the adapters take their parameter defaults through it, without knowing the effect's class.
#include <cstdint>

class AuWrappableInterface {
public:
    virtual ~AuWrappableInterface() = default;
    // The default normalised value of a parameter; 0 for an index outside the parameters.
    virtual float getDefaultValue(std::int32_t index) = 0;
};
