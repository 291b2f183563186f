#include "platform/os/win32/wide_text.h"

#include <climits>
#include <windows.h>

namespace tallowmere::os::win32 {

bool utf8ToWide(std::string_view in, std::wstring& out) {
    out.clear();
    if (in.empty())
        return true;
    if (in.size() > INT_MAX)
        return false;
    const int inLength = static_cast<int>(in.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, out.data(), n) != n) {
        out.clear();
        return false;
    }
    return true;
}

bool wideToUtf8(std::wstring_view in, std::string& out) {
    out.clear();
    if (in.empty())
        return true;
    if (in.size() > INT_MAX)
        return false;
    const int inLength = static_cast<int>(in.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), inLength, out.data(), n, nullptr, nullptr) != n) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace tallowmere::os::win32
