/*
 * Lists the core libraries for display; OpenSSL, SQLite and ICU report their version at run time,
 * while the header-only nlohmann/json gives its own through compile-time macros.
 */
#include "screens/credits.h"

#include <openssl/crypto.h>
#include <sqlite3.h>
#include <unicode/uversion.h>

#include <nlohmann/json.hpp>

namespace genogram::screens {

std::vector<Credit> coreCredits() {
    // ICU fills a numeric array, which must be converted to text before use.
    UVersionInfo icu{};
    u_getVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(icu, icuText);
    return {
        {"OpenSSL", OpenSSL_version(OPENSSL_VERSION_STRING), "Apache-2.0"},
        {"SQLite", sqlite3_libversion(), "blessing"},
        {"ICU", icuText, "Unicode-DFS-2016"},
        {"nlohmann/json",
         std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." + std::to_string(NLOHMANN_JSON_VERSION_MINOR) +
             "." + std::to_string(NLOHMANN_JSON_VERSION_PATCH),
         "MIT"},
    };
}

}  // namespace genogram::screens
