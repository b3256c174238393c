#pragma once
// The open-source libraries this program ships, with the versions it runs
// with and their licences, for the about section.
#include <string>
#include <vector>

namespace genogram::screens {

struct Credit {
    std::string nom;
    std::string version;
    std::string licence;
};

// The libraries of the core (OpenSSL, SQLite, ICU, nlohmann/json); the
// program adds its toolkit.
std::vector<Credit> coreCredits();

}  // namespace genogram::screens
