// Reading a password from a file, for the commands of the record store and
// the backups (in their own program: only it loads the cryptography library).
#include "password_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cerrno>

#include "cli_common.h"

namespace genogram::cli {

namespace {
// A password, not a document.
constexpr std::size_t kMaxPasswordFileBytes = 65536;
}  // namespace

void wipeText(std::string& text) {
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void SecretText::wipe() { wipeText(text_); }

SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) { other.wipe(); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = other.text_;
        other.wipe();
    }
    return *this;
}

SecretText readPasswordFile(const std::string& path) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw UsageError("cannot read the password file");
    // Room for the whole file from the start: a growing string would leave
    // copies of the password behind in the memory it gives back.
    SecretText secret{std::string(kMaxPasswordFileBytes + 1, '\0')};
    std::string& text = secret.text_;
    std::size_t size = 0;
    bool failed = false;
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (failed) throw UsageError("cannot read the password file");
    if (size > kMaxPasswordFileBytes) throw UsageError("the password file is too long");
    if (size > 0 && text[size - 1] == '\n') --size;
    if (size > 0 && text[size - 1] == '\r') --size;
    // Shrinking keeps the buffer: the bytes past the end are wiped with it.
    OPENSSL_cleanse(text.data() + size, text.size() - size);
    text.resize(size);
    return secret;
}

}  // namespace genogram::cli
