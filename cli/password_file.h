#pragma once
#include <string>

namespace genogram::cli {

class SecretText;
SecretText readPasswordFile(const std::string& path);

// Overwrites the whole buffer of `text` (short-string storage included) and
// empties it: for the copies of a password that a reader is handed.
void wipeText(std::string& text);

// A password held for one command: wiped from memory when it goes, never
// copied (hand out text() where a view will do).
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string text) : text_(std::move(text)) {}
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }
    // Overwrites the whole buffer, short-string storage included.
    void wipe();

private:
    friend SecretText readPasswordFile(const std::string& path);
    std::string text_;
};

// A password file's content without its final line break. The file is read
// without buffers of its own, so the only copy is the one returned.
SecretText readPasswordFile(const std::string& path);

}  // namespace genogram::cli
