#pragma once
// A record around a document, for the editor's tests.
#include "document/document.h"
#include "storage/patient_record.h"

inline genogram::storage::PatientRecord recordWith(genogram::document::GenogramDocument doc) {
    genogram::storage::PatientRecord r;
    r.id = "patient-test";
    r.firstName = "Léa";
    r.lastName = "Martin";
    r.document = std::move(doc);
    return r;
}
