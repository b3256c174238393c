#pragma once
// The native open and save dialogs, behind one door: every file the program
// writes or reads on the user's request is chosen here. The dialogs open in
// the last folder used this session (the documents folder at first), and
// tests answer them through `setAnswerForTests` instead of a real dialog.
// While one is open the inactivity lock waits: locking under a native dialog
// would leave the chosen path to a closed editor.
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace duradozedi {

struct FileDialogRequest {
    bool save = true;          // false: an open dialog
    QString title;
    QString suggestedName;     // save only: the proposed file name, no folder
    QString filter;            // e.g. "Duradozedi (sauvegarde) (*.json)"
    bool folder = false;       // a folder chooser (save is then false)
};

// The chosen path, or an empty string when the dialog was cancelled.
QString askSavePath(QWidget* parent, const QString& title, const QString& suggestedName,
                    const QString& filter);
QString askOpenPath(QWidget* parent, const QString& title, const QString& filter);
// One existing folder.
QString askFolderPath(QWidget* parent, const QString& title);

// The system print dialog for `printer`, modal; true when the user chose to
// print. It counts as an open dialog as the file dialogs do.
bool askPrint(QWidget* parent, QPrinter& printer);

// True while a native file or print dialog (or a test's answer) is running.
bool fileDialogOpen();

// The folder the next dialog opens in.
QString lastDialogFolder();

// Replaces the dialogs with `answer` (empty path = cancelled); an empty
// function gives the real dialogs back.
void setAnswerForTests(std::function<QString(const FileDialogRequest&)> answer);
// Replaces the print dialog the same way (false = cancelled).
void setPrintAnswerForTests(std::function<bool(QPrinter&)> answer);

}  // namespace duradozedi
