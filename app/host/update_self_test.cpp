#include "host/update_self_test.h"

#include <QFile>

#include "services/file_commands.h"
#include "services/update_service.h"

namespace duradozedi {

UpdateSelfTest::UpdateSelfTest(UpdateService& service, QString resultPath, QObject* parent)
    : QObject(parent), service_(service), path_(std::move(resultPath)) {}

void UpdateSelfTest::start() {
    if (!cheminAutorise(path_)) {
        emit finished(2);
        return;
    }
    // An empty result file at once: checked when written, like the result.
    if (ecrireFichierTexte(path_, QString())) {
        emit finished(2);
        return;
    }
    service_.check([this](std::optional<UpdateInfo> update, std::optional<QString> error) {
        if (error) {
            finish(QStringLiteral("erreur ") + *error, 1);
            return;
        }
        if (!update) {
            finish(QStringLiteral("aucune"), 0);
            return;
        }
        service_.downloadAndInstall(*update, [this](std::optional<QString> failure, QString version) {
            if (failure) finish(QStringLiteral("erreur ") + *failure, 1);
            else finish(QStringLiteral("installee ") + version, 0);
        });
    });
}

void UpdateSelfTest::finish(const QString& line, int status) {
    // The path is checked again now: a link placed since the start is seen.
    // A failure to write the line does not change the status.
    (void)ecrireFichierTexte(path_, line + QLatin1Char('\n'));
    emit finished(status);
}

}  // namespace duradozedi
