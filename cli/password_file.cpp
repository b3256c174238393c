// Reading a password from a file, for the commands of the record store and
// the backups (in their own program: only it loads the cryptography library).
#include "password_file.h"

#include <openssl/crypto.h>

#include <exception>

#include "cli_common.h"

namespace genogram::cli {

namespace {
// A password, not a document.
constexpr std::size_t kMaxPasswordFileBytes = 65536;
}  // namespace

std::string readPasswordFile(const std::string& path) {
    std::string text;
    try {
        text = readInput(path, kMaxPasswordFileBytes);
    } catch (const std::exception&) {
        throw UsageError("cannot read the password file");
    }
    if (text.size() > kMaxPasswordFileBytes) {
        OPENSSL_cleanse(text.data(), text.size());
        throw UsageError("the password file is too long");
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace genogram::cli
