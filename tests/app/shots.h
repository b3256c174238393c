#pragma once
// Pictures of what a test laid out, for a person to look at: NAME.png in the
// folder $DURADOZEDI_SHOTS names, nothing when it is not set.
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

// False, having saved nothing, when no folder is set.
inline bool saveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
    if (dir.isEmpty())
        return false;
    QTest::qWait(80);  // let pending layouts settle before the picture
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    return true;
}
