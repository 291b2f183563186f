// Resources compiled by windres into the module (see tallowmere_add_windows_resources), looked up on
// the handle of the module that holds this code: the plug-in DLL, not the host's executable.
#include "platform/os/own_module.h"
#include "platform/os/resources.h"
#include "platform/os/win32/wide_text.h"

#include <windows.h>

namespace tallowmere::os {
namespace {

HMODULE ownModule() {
    static const HMODULE module = static_cast<HMODULE>(ownModuleHandle());
    return module;
}

// A leading '#' would make Windows read "#101" as the number 101; names and types here are text only.
bool toResourceText(std::string_view text, std::wstring& wide) {
    return !text.empty() && text.front() != '#' && text.find('\0') == std::string_view::npos &&
           win32::utf8ToWide(text, wide);
}

Resource load(const wchar_t* name, std::string_view type) {
    std::wstring wideType;
    if (!toResourceText(type, wideType))
        return {};
    const HMODULE module = ownModule();
    const HRSRC info = FindResourceW(module, name, wideType.c_str());
    if (!info)
        return {};
    const DWORD size = SizeofResource(module, info);
    const HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data || size == 0)
        return {};
    // The build appends a zero byte to every resource so text can be read in place; it is not data.
    return {static_cast<const unsigned char*>(data), static_cast<std::size_t>(size) - 1};
}

} // namespace

Resource findResource(std::string_view name, std::string_view type) {
    std::wstring wideName;
    if (!toResourceText(name, wideName))
        return {};
    return load(wideName.c_str(), type);
}

Resource findResource(int number, std::string_view type) {
    if (number < 1 || number > 0xFFFF) // what a resource number can be
        return {};
    return load(MAKEINTRESOURCEW(number), type);
}

} // namespace tallowmere::os
