#pragma once
// A backup's content as a new record: the whole record is built first and
// written once, always under a new id.
#include "document/document.h"
#include "storage/patient_record.h"
#include "support/json.h"

namespace genogram::storage {

// From a content that passed the checks: names only when they are texts,
// nodes and links normalised, the id counter within bounds and above every
// id in use, the layout order only when it is an object of lists of texts.
PatientRecord recordFromBackup(const Json& content);
// The same with the document its reading already built (nextId default 2).
PatientRecord recordFromBackup(const Json& content, document::GenogramDocument document);

}  // namespace genogram::storage
