#pragma once

#include <QString>
#include <QTranslator>
#include <functional>
#include <memory>

class QCoreApplication;

// The interface's language: French, with the program's catalogue "velmira_<locale>.qm" and Qt's
// own "qt_<locale>.qm", both from the resources.
namespace Translations {

inline constexpr char folder[] = ":/translations";

struct Installed
{
    QString localeName;                   // "fr" in a normal installation
    std::unique_ptr<QTranslator> program; // installed in the application when it loaded
    std::unique_ptr<QTranslator> qt;
};

// The locale name whose program catalogue is used: p_localeName when a catalogue of that name
// exists in p_folder, else its language part ("fr_FR" -> "fr").
QString catalogueLocaleName(const QString& p_localeName, const QString& p_folder);

// Loads and installs both catalogues for French (France) from p_folder; each one that loads also
// makes that locale the default one. A catalogue that does not load is not installed.
Installed install(QCoreApplication& p_application, const QString& p_folder = QLatin1String(folder));

} // namespace Translations
