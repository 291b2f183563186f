#pragma once
// The text of --list: every parameter with its enum name, display name, unit, range and default,
// and what its value means where the number alone does not say.
#include "tools/render/render_session.h"

#include <string>
#include <vector>

namespace tallowmere::render {

std::string parameterListText(const std::vector<ParameterDescription>& parameters);

} // namespace tallowmere::render
