#pragma once
// UTF-8 (the text of our strings) to and from UTF-16 (the text of the wide Win32 calls).
#include <string>
#include <string_view>

namespace tallowmere::os::win32 {

// False, with out cleared, for text that is not valid UTF-8 / UTF-16 or too long for the API.
bool utf8ToWide(std::string_view in, std::wstring& out);
bool wideToUtf8(std::wstring_view in, std::string& out);

} // namespace tallowmere::os::win32
