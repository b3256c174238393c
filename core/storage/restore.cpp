/*
 * Builds a patient record from a backup's JSON: names and birth date pass through textMember, the
 * document is read here or handed in, and other fields keep their defaults.
 */
#include "storage/restore.h"

#include "document/document_json.h"

namespace genogram::storage {

PatientRecord recordFromBackup(const Json& content) {
    return recordFromBackup(content, document::readDocument(content, {2}));
}

PatientRecord recordFromBackup(const Json& content, document::GenogramDocument document) {
    PatientRecord r;
    r.firstName = textMember(content, "firstName");
    r.lastName = textMember(content, "lastName");
    r.birthDate = textMember(content, "birthDate");
    r.document = std::move(document);
    return r;
}

}  // namespace genogram::storage
