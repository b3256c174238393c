/*
 * Builds an unsaved record from a backup's JSON; id, createdAt and updatedAt stay empty for
 * insertNewRecord to fill in.
 */
#include "storage/restore.h"

#include "document/document_json.h"

namespace genogram::storage {

PatientRecord recordFromBackup(const Json& content) {
    PatientRecord r;
    r.firstName = textMember(content, "firstName");
    r.lastName = textMember(content, "lastName");
    r.birthDate = textMember(content, "birthDate");
    r.document = document::readDocument(content, {2});
    return r;
}

}  // namespace genogram::storage
