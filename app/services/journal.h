#pragma once
// The program's error journal on the GUI side: reports from any thread, the
// download of its text and the journal of uncaught failures.
#include <QApplication>
#include <QString>
#include <QWidget>

#include <vector>

#include "screens/error_journal.h"
#include "support/result.h"
#include "support/key_value_store.h"

namespace duradozedi {

namespace journal {

// Where entries are kept; null (in some tests) drops them.
void install(genogram::support::KeyValueStore* store);
// Adds an entry; callable from any thread (the write happens on the GUI
// thread). Messages are the program's own texts, never record data.
void report(const QString& type, const QString& message, const QString& stack = {});
// An "erreur" entry for a failed operation: where it happened, the failure's
// catalogue key and the underlying detail (a database's own message).
void reportFailure(const QString& where, const genogram::Failure& failure);
std::vector<genogram::screens::JournalEntry> entries();
void clear();
// "Duradozedi/0.14.1 (Qt 6.4.2; Debian GNU/Linux 12 (bookworm))".
QString agent();
// Offers the journal text as a file through a save dialog; a failed write is
// shown.
void download(QWidget* parent);
// The journal's text for a caught exception: our own words, never the text
// of a parser that may quote the file it read.
QString describeException(const std::exception& e);

}  // namespace journal

// Catches what an event handler lets escape, journals it and goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace duradozedi
