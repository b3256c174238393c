/*
 * Works out the state of the automatic backup folder and the name of each record's file in it.
 * readAutoBackupState reads the setting from the store, extracts the path and probes the disk
 * through a function handed in; nothing is cached between calls. File names are built separately,
 * from the names folded to ASCII and the end of the record id. A record therefore keeps its file
 * name as long as its names and id stay the same.
 */
#include "storage/backup_folder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "support/text.h"

namespace genogram::storage {

namespace {

// Plain ranges, so the locale has no say in which characters reach a file name.
bool asciiAlnum(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Accented letters decomposed, their combining marks (U+0300 to U+036F)
// dropped; every other character kept for the next step.
icu::UnicodeString withoutAccents(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // On an ICU failure the accents stay, and autoBackupNamePart then treats those letters as
    // separators.
    if (U_FAILURE(status) || nfd == nullptr)
        return source;
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status))
        return source;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        // Steps by code point, so a surrogate pair is read as one character. "é" splits into "e"
        // and U+0301 and leaves "e"; "œ" has no decomposition and stays.
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (c >= 0x300 && c <= 0x36F)
            continue;
        out.append(c);
    }
    return out;
}

}  // namespace

const char* autoBackupWord(AutoBackupKind kind) {
    switch (kind) {
        case AutoBackupKind::off:
            return "off";
        case AutoBackupKind::ready:
            return "ready";
        case AutoBackupKind::unsupported:
            return "unsupported";
        case AutoBackupKind::needsPermission:
            return "needs-permission";
    }
    return "off";
}

std::string backupFolderName(std::string_view path) {
    std::string last;
    std::string current;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            // Empty segments are passed over, so "/media/usb/" gives "usb", while "/" has no
            // segment and comes back whole.
            if (!current.empty())
                last = current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        last = current;
    return last.empty() ? std::string(path) : last;
}

std::optional<std::string> backupFolderPath(const Json& setting) {
    if (!setting.is_object())
        return std::nullopt;
    const auto it = setting.find("nativePath");
    if (it == setting.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

Json backupFolderSetting(std::string_view path) {
    Json j = Json::object();
    j["nativePath"] = std::string(path);
    return j;
}

std::string autoBackupNamePart(std::string_view firstName, std::string_view lastName) {
    const std::string joined =
        support::jsTrim(std::string(firstName) + " " + std::string(lastName));
    if (joined.empty())
        return "sans-nom";
    const icu::UnicodeString folded = withoutAccents(joined);
    std::string out;
    bool gap = false;
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (asciiAlnum(static_cast<char32_t>(c))) {
            // The hyphen waits for the next kept character, so none can lead, trail or double:
            // "Jean-Éric  D'Arc" gives "jean-eric-d-arc", and "Cœur" gives "c-ur".
            if (gap && !out.empty())
                out += '-';
            gap = false;
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else {
            gap = true;
        }
    }
    // A name with no ASCII letter or digit left ends up like a blank one.
    return out.empty() ? "sans-nom" : out;
}

std::string autoBackupFileName(std::string_view id, std::string_view firstName,
                               std::string_view lastName) {
    std::string tail;
    for (char c : id) {
        if (asciiAlnum(static_cast<unsigned char>(c)))
            tail += c;
    }
    // Counted after punctuation is removed: "rec-12ab34cd" gives "ab34cd". A shorter id is used
    // whole.
    if (tail.size() > 6)
        tail = tail.substr(tail.size() - 6);
    if (tail.empty())
        tail = "x";
    return "vuvezoduzo-" + autoBackupNamePart(firstName, lastName) + "-" + tail + ".json";
}

// Each early return leaves the state off; the fields filled so far show how far it got.
AutoBackupState readAutoBackupState(RecordStore& store, const FolderProbe& isFolder,
                                    const FailureMemory& lastFailure) {
    AutoBackupState out;
    auto stored = store.getSetting(kSettingAutoBackup);
    if (!stored.ok()) {
        out.failure = stored.failure();
        return out;
    }
    if (!stored.value())
        return out;
    out.nativePath = backupFolderPath(*stored.value());
    if (!out.nativePath)
        return out;
    out.folderName = backupFolderName(*out.nativePath);
    // A missing probe or one that throws counts as folder not found. The path and folder name are
    // already set, so the caller can still name the missing folder.
    bool found = false;
    try {
        found = isFolder && isFolder(*out.nativePath);
    } catch (...) {
        found = false;
    }
    if (!found)
        return out;
    out.state = AutoBackupKind::ready;
    // A remembered failure leaves the state ready; only working() turns false.
    if (lastFailure)
        out.writeFailure = lastFailure(*out.nativePath);
    return out;
}

}  // namespace genogram::storage
