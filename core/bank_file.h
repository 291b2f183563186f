#pragma once
// Bank files (".vxb"): the bytes of a bank chunk exactly as the effect's getChunk gives them,
// nothing added. The start-up bank, the factory bank and banks the user saves are such files.
#include <filesystem>
#include <string>
#include <string_view>

namespace tallowmere {

enum class BankFileResult {
    ok,
    missing,    // no such file
    unreadable, // exists but too large, unreadable, or not a bank this product can load
};

// Reads a bank file of at most kMaxStateBytes and checks that it holds a loadable bank;
// `bytes` holds the file only when the result is ok.
BankFileResult readBankFile(const std::filesystem::path& path, std::string& bytes);

// The bytes decode (plain or "ZIP " text) and parse as a bank document with something to load.
bool isLoadableBank(std::string_view bytes);

// Writes through a temporary file, so an existing bank survives a failed write whole.
bool writeBankFile(const std::filesystem::path& path, std::string_view bytes);

// The factory bank built into the module; empty when the module was built without it.
std::string_view builtInFactoryBank();

} // namespace tallowmere
