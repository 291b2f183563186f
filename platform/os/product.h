#pragma once
// Names the OS services build paths and keys from.

namespace tallowmere::os {

inline constexpr const char* kVendorName = "Brindlex";
inline constexpr const char* kProductName = "Tallowmere";

} // namespace tallowmere::os
