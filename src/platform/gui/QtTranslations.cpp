/*
 * Loads Qt's own Japanese texts and installs them in the application, whatever the locale.
 */
#include "platform/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>

namespace KestrelApp::Platform {

bool InstallQtTranslations(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // installTranslator takes no ownership, so the application as parent keeps the translator
    // alive; a failed load deletes it at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        qWarning("Qt's Japanese translations (qtbase_ja.qm) are not in %s: Qt's own texts stay English",
                 qPrintable(folder));
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace KestrelApp::Platform
