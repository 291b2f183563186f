#include "platform/os/win32/wide_text.h"

#include <climits>
#include <windows.h>

namespace tallowmere::os::win32 {

namespace {

// Out cleared, then filled through `convert(in, inLength, out, outLength)`, a Win32 conversion
// call that answers how many characters it wrote, or how many it would write when out is null.
template <class In, class Out, class Convert>
bool convertText(std::basic_string_view<In> in, std::basic_string<Out>& out, Convert convert) {
    out.clear();
    if (in.empty())
        return true;
    if (in.size() > INT_MAX)
        return false;
    const int inLength = static_cast<int>(in.size());
    const int n = convert(in.data(), inLength, nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    if (convert(in.data(), inLength, out.data(), n) != n) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool utf8ToWide(std::string_view in, std::wstring& out) {
    return convertText(in, out, [](const char* text, int length, wchar_t* wide, int wideLength) {
        return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, wide, wideLength);
    });
}

bool wideToUtf8(std::wstring_view in, std::string& out) {
    return convertText(in, out, [](const wchar_t* wide, int length, char* text, int textLength) {
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, text, textLength, nullptr, nullptr);
    });
}

} // namespace tallowmere::os::win32
