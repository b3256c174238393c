#pragma once
// The update self-test: run when VUVEZODUZO_TEST_MAJ names a result file. It
// checks for an update, installs it when there is one, writes one line and
// ends the program: 0 after a result, 1 after an error, 2 when the result
// file is refused or cannot be created.
#include <QObject>
#include <QString>

namespace duradozedi {

class UpdateService;

class UpdateSelfTest final : public QObject {
    Q_OBJECT
public:
    UpdateSelfTest(UpdateService& service, QString resultPath, QObject* parent = nullptr);
    // Starts; `finished` follows (possibly before this returns).
    void start();

signals:
    void finished(int status);

private:
    void finish(const QString& line, int status);

    UpdateService& service_;
    QString path_;
};

}  // namespace duradozedi
