#include "storage/restore.h"

#include "document/document_json.h"

namespace genogram::storage {

PatientRecord recordFromBackup(const Json& content) {
    PatientRecord r;
    auto text = [&](const char* name) {
        const auto it = content.find(name);
        return (it != content.end() && it->is_string()) ? it->get<std::string>() : std::string();
    };
    r.firstName = text("firstName");
    r.lastName = text("lastName");
    r.birthDate = text("birthDate");
    r.document = document::readDocument(content, {2});
    return r;
}

}  // namespace genogram::storage
