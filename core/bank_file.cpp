/*
 * Reads, checks, writes and locates bank files. readBankFile loads at most kMaxStateBytes through
 * the platform file layer and keeps the bytes only when isLoadableBank finds that chunkText can
 * decode them and that they parse as a usable document, so a caller is never handed a bank that
 * would fail to load.
 */
#include "core/bank_file.h"

#include "core/chunk_codec.h"
#include "core/json_writer.h"
#include "core/state_document.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"

namespace tallowmere {

BankFileResult readBankFile(const std::filesystem::path& path, std::string& bytes) {
    switch (os::readFile(path, bytes, kMaxStateBytes)) {
    case os::FileReadResult::ok:
        break;
    case os::FileReadResult::notFound:
        return BankFileResult::missing;
    case os::FileReadResult::tooLarge:
    case os::FileReadResult::error:
        return BankFileResult::unreadable;
    }
    // Too large and failed reads are already reported as unreadable above; this also rejects a
    // file that was read but is not a bank, and clears the bytes, so a caller that ignores the
    // result has nothing to load.
    if (!isLoadableBank(bytes)) {
        bytes.clear();
        return BankFileResult::unreadable;
    }
    return BankFileResult::ok;
}

bool isLoadableBank(std::string_view bytes) {
    const std::optional<std::string> text = chunkText(bytes.data(), bytes.size());
    if (!text)
        return false;
    const JsonPtr document = parseJson(*text);
    return isUsableDocument(document.get(), false);
}

bool writeBankFile(const std::filesystem::path& path, std::string_view bytes) {
    return os::writeFileAtomic(path, bytes);
}

std::string_view builtInFactoryBank() { return os::findResource("factory_bank", "vxb").text(); }

} // namespace tallowmere
