#include "services/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace duradozedi {

namespace {

std::function<QString(const FileDialogRequest&)>& testAnswer() {
    static std::function<QString(const FileDialogRequest&)> answer;
    return answer;
}

QString& lastFolder() {
    static QString folder;
    return folder;
}

std::function<bool(QPrinter&)>& printAnswer() {
    static std::function<bool(QPrinter&)> answer;
    return answer;
}

int& openDialogs() {
    static int count = 0;
    return count;
}

struct OpenDialog {
    OpenDialog() { ++openDialogs(); }
    ~OpenDialog() { --openDialogs(); }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;
};

QString ask(QWidget* parent, const FileDialogRequest& request) {
    OpenDialog open;
    QString path;
    if (testAnswer()) {
        path = testAnswer()(request);
    } else if (request.folder) {
        path = QFileDialog::getExistingDirectory(parent, request.title, lastDialogFolder());
    } else if (request.save) {
        QFileDialog dialog(parent, request.title, lastDialogFolder(), request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(request.suggestedName);
        // A name typed without an extension gets the suggested one, before the
        // dialog asks about replacing a file of that name: the backup writer
        // refuses a file without it.
        dialog.setDefaultSuffix(QFileInfo(request.suggestedName).suffix());
        if (dialog.exec() == QDialog::Accepted) path = dialog.selectedFiles().value(0);
    } else {
        path = QFileDialog::getOpenFileName(parent, request.title, lastDialogFolder(), request.filter);
    }
    if (!path.isEmpty()) lastFolder() = request.folder ? QFileInfo(path).absoluteFilePath() : QFileInfo(path).absolutePath();
    return path;
}

}  // namespace

QString askSavePath(QWidget* parent, const QString& title, const QString& suggestedName,
                    const QString& filter) {
    return ask(parent, {true, title, suggestedName, filter});
}

QString askOpenPath(QWidget* parent, const QString& title, const QString& filter) {
    return ask(parent, {false, title, QString(), filter});
}

bool askPrint(QWidget* parent, QPrinter& printer) {
    OpenDialog open;
    if (printAnswer()) return printAnswer()(printer);
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The parent may have gone while the dialog ran; it took the dialog along.
    if (dialog) delete dialog;
    return accepted;
}

QString askFolderPath(QWidget* parent, const QString& title) {
    return ask(parent, {false, title, QString(), QString(), true});
}

bool fileDialogOpen() { return openDialogs() > 0; }

QString lastDialogFolder() {
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
    // A desktop without a documents folder (a fresh account, a minimal
    // session) would otherwise leave the dialog in the program's working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void setAnswerForTests(std::function<QString(const FileDialogRequest&)> answer) {
    testAnswer() = std::move(answer);
}

void setPrintAnswerForTests(std::function<bool(QPrinter&)> answer) { printAnswer() = std::move(answer); }

}  // namespace duradozedi
