/*
 * Works out which catalogue name to use and installs the program's and Qt's translators for French
 * from the catalogue folder. Only the translators that load end up in the returned Installed,
 * which owns them while the application keeps pointers to them.
 */
#include "startup/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace Translations {

namespace {
QString programCatalogue(const QString& p_localeName)
{
    return QLatin1String("velmira_") + p_localeName + QLatin1String(".qm");
}
} // namespace

QString catalogueLocaleName(const QString& p_localeName, const QString& p_folder)
{
    // Looked for where the catalogues are loaded from, not in the working directory, whose
    // contents must not decide the interface's language.
    if (!QFileInfo::exists(p_folder + QLatin1Char('/') + programCatalogue(p_localeName)) &&
        p_localeName.contains(QLatin1Char('_')))
        return p_localeName.section(QLatin1Char('_'), 0, 0);
    return p_localeName;
}

Installed install(QCoreApplication& p_application, const QString& p_folder)
{
    Installed installed;
    // QLocale(French, France).name() is "fr_FR"; with no velmira_fr_FR.qm in p_folder, the name
    // falls back to "fr", and both catalogues are then looked for as velmira_fr.qm and qt_fr.qm.
    installed.localeName = catalogueLocaleName(QLocale(QLocale::French, QLocale::France).name(), p_folder);

    auto program = std::make_unique<QTranslator>();
    if (program->load(programCatalogue(installed.localeName), p_folder)) {
        p_application.installTranslator(program.get());
        QLocale::setDefault(QLocale(installed.localeName));
        installed.program = std::move(program);
    }
    // A translator that does not load is never installed and is destroyed when its unique_ptr goes
    // out of scope.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QLatin1String("qt_") + installed.localeName + QLatin1String(".qm"), p_folder)) {
        p_application.installTranslator(qt.get());
        QLocale::setDefault(QLocale(installed.localeName));
        installed.qt = std::move(qt);
    }
    return installed;
}

} // namespace Translations
