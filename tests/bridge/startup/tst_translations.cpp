/*
 * Tests Translations: catalogueLocaleName picks a locale name from the catalogue files in a
 * folder, and install loads the program and Qt catalogues into the application and sets the
 * default locale. Each install is checked through QCoreApplication::translate, so the tests read
 * the texts the application would show. cleanup resets the default locale to C after each test
 * function, so a locale set by one install does not carry over into the next checks. The message
 * rows fix the French text of each program message by its context and source text.
 */
#include "TestEnvironment.h"
#include "startup/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // With only velmira_fr.qm present, fr_FR gives the language name fr. With velmira_fr_FR.qm
    // also present, fr_FR wins. With no file at all, fr_FR still falls back to fr, and a bare
    // language name stays as it is.
    void catalogueLocaleName_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("language catalogue only") << QStringList{"velmira_fr.qm"} << "fr_FR"
                                                 << "fr";
        QTest::newRow("country catalogue") << QStringList{"velmira_fr_FR.qm", "velmira_fr.qm"} << "fr_FR"
                                           << "fr_FR";
        QTest::newRow("none") << QStringList{} << "fr_FR"
                              << "fr";
        QTest::newRow("language name") << QStringList{} << "fr"
                                       << "fr";
    }

    void catalogueLocaleName()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, localeName);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // The files are created empty; each row's expected result depends only on which names
        // exist in the folder.
        for (const QString& name : files) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Translations::catalogueLocaleName(localeName, folder.path()), expected);
    }

    void bothCataloguesFromTheResources()
    {
        // Without a folder argument, install takes the catalogues from the resources: the program
        // and Qt catalogues must come from their ":/translations" paths with the locale name fr.
        const Translations::Installed installed = Translations::install(*QCoreApplication::instance());
        QCOMPARE(installed.localeName, QStringLiteral("fr"));
        QVERIFY(installed.program);
        QVERIFY(installed.qt);
        QCOMPARE(installed.program->filePath(), QStringLiteral(":/translations/velmira_fr.qm"));
        QCOMPARE(installed.qt->filePath(), QStringLiteral(":/translations/qt_fr.qm"));
        // The default locale becomes fr_FR, although the catalogues chosen are the language ones
        // for fr.
        QCOMPARE(QLocale().name(), QStringLiteral("fr_FR"));
        // Qt's own texts, merged from its module catalogues: dialog buttons and file dialogs.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
        // The Qt catalogue must hold texts of several Qt modules, here the platform theme's dialog
        // buttons and the file dialog.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Ouvrir"));
    }

    // Each row is a context, the exact source text looked up under that context, and its expected
    // French. The two "room exists" rows are the halves of a message built around a name, and they
    // keep their leading and trailing spaces.
    void programMessages_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("french");
        QTest::newRow("start failed")
            << "QMLAudioInterface"
            << "Couldn't start measurement : Check if input audio settings are correct."
            << "Impossible de démarrer la mesure : Vérifiez que les paramètres de l'entrée audio sont "
               "corrects.";
        QTest::newRow("not calibrated")
            << "QMLAudioInterface"
            << "Device not calibrated : Ensure that the device is calibrated."
            << "Périphérique non calibré : Vérifiez que le micro est bien calibré.";
        QTest::newRow("not valid")
            << "QMLAudioInterface"
            << "Device not valid : Ensure that the device is properly connected."
            << "Périphérique invalide : Vérifiez que le micro est branché et correctement configuré.";
        QTest::newRow("wrong device")
            << "QMLAudioInterface"
            << "Wrong device : Ensure that the calibrated device is the same as the current one."
            << "Mauvais périphérique : Vérifiez que le micro calibré est celui que vous utilisez ici.";
        QTest::newRow("concert timer")
            << "QMLAudioInterface"
            << "Concert timer not valid : Ensure that the start and end times are valid and different."
            << "Minuterie du concert invalide : Vérifiez que les heures de début et de fin sont valides et "
               "différentes.";
        QTest::newRow("concert window passed")
            << "QMLAudioInterface"
            << "Concert window passed : The computer's clock was set past the end of the concert window "
               "before it started; nothing was recorded. Check the clock and choose the concert mode again."
            << "Plage du concert dépassée : L'horloge de l'ordinateur a été avancée au-delà de la fin de la "
               "plage du concert avant son début ; rien n'a été enregistré. Vérifiez l'horloge et choisissez "
               "de nouveau le mode concert.";
        QTest::newRow("room exists 1") << "ApplicationSettings"
                                       << "Room or configuration "
                                       << "La salle ou configuration ";
        QTest::newRow("room exists 2") << "ApplicationSettings"
                                       << " already exists !"
                                       << " existe déjà !";
        QTest::newRow("updates") << "UpdateMgr"
                                 << "Update(s) available : \n\n"
                                 << "Mise(s) à jour disponible(s) : \n\n";
        // The French puts single quotes where the source has double quotes around %1, and the
        // placeholder itself must stay for the later argument.
        QTest::newRow("screenshot") << "AcquisitionMgr"
                                    << "The image could not be saved to \"%1\"."
                                    << "L'image n'a pu être sauvegardée dans '%1'.";
        QTest::newRow("no calibration result") << "QMLDeviceInfoInterface"
                                               << "No calibration measurement : Start the calibration with "
                                                  "the calibrator on the microphone before "
                                                  "calibrating."
                                               << "Aucune mesure de calibration : Lancez la calibration avec "
                                                  "le calibreur posé sur le micro avant de "
                                                  "calibrer.";
        QTest::newRow("silent calibration")
            << "QMLDeviceInfoInterface"
            << "No signal measured : Ensure that the calibrator is on the microphone and switched on."
            << "Aucun signal mesuré : Vérifiez que le calibreur est posé sur le micro et allumé.";
        QTest::newRow("calibration failed")
            << "QMLAudioInterface"
            << "Calibration failed : The correction could not be computed or saved. Repeat the room and "
               "console measurements."
            << "Échec de la calibration : La correction n'a pu être calculée ou enregistrée. Refaites les "
               "mesures salle et console.";
        QTest::newRow("calibration refused, silent room")
            << "QMLAudioInterface"
            << "Calibration refused : The room measurement received no sound. Check that the microphone is "
               "connected and its input not muted, then measure the room again."
            << "Calibration refusée : La mesure salle n'a reçu aucun son. Vérifiez que le micro est "
               "branché et que son entrée n'est pas coupée, puis refaites la mesure salle.";
        QTest::newRow("calibration refused, band without signal")
            << "QMLAudioInterface"
            << "Calibration refused : One of the measurements received no signal in the %1 Hz octave band. "
               "Play music that covers every octave during both measurements, then measure again."
            << "Calibration refusée : L'une des mesures n'a reçu aucun signal dans l'octave de %1 Hz. "
               "Diffusez une musique qui couvre toutes les octaves pendant les deux mesures, puis "
               "recommencez.";
        QTest::newRow("calibration refused, clipped room")
            << "QMLAudioInterface"
            << "Calibration refused : The microphone clipped during the room measurement, so its levels read "
               "low. Lower the input gain, then measure the room again."
            << "Calibration refusée : Le micro a saturé pendant la mesure salle, ses niveaux sont donc "
               "sous-estimés. Baissez le gain d'entrée, puis refaites la mesure salle.";
        QTest::newRow("clipping notice") << "ClippingNotice"
                                         << "Microphone clipping : The input reaches full scale, so the "
                                            "levels read low. Lower the input gain."
                                         << "Saturation du micro : L'entrée atteint la pleine échelle, les "
                                            "niveaux sont donc sous-estimés. "
                                            "Baissez le gain d'entrée.";
        QTest::newRow("record not saved")
            << "DataMusicRecordMgr"
            << "The record is not being saved: writing to the file \"%1\" failed (%2). The disk may be "
               "full. Trying again every minute."
            << "L'enregistrement n'est pas sauvegardé : l'écriture dans le fichier « %1 » a échoué (%2). "
               "Le disque est peut-être plein. Nouvel essai chaque minute.";
        // The source text is written without the accent; only the French entry carries it.
        QTest::newRow("correction row dBA") << "DataMusicRecordMgr"
                                            << "Correction appliquee ( dBA )"
                                            << "Correction appliquée ( dBA )";
        QTest::newRow("correction row dBC") << "DataMusicRecordMgr"
                                            << "Correction appliquee ( dBC )"
                                            << "Correction appliquée ( dBC )";
        QTest::newRow("software line") << "main_windows"
                                       << "Software"
                                       << "Logiciel";
        // No entry: the source text is shown.
        QTest::newRow("second start") << "QCoreApplication"
                                      << "An instance of VELMIRA is already running !"
                                      << "An instance of VELMIRA is already running !";
    }

    void programMessages()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, french);
        // install runs again for every row; the check needs only the program catalogue to be
        // present.
        const Translations::Installed installed = Translations::install(*QCoreApplication::instance());
        QVERIFY(installed.program);
        // The context goes in as a C string and the source as UTF-8 bytes. When no entry exists,
        // as in the "second start" row, translate returns the source text unchanged.
        QCOMPARE(QCoreApplication::translate(qPrintable(context), source.toUtf8().constData()), french);
    }

    // A file in the working directory named like a country catalogue does not decide which
    // catalogue is loaded: the interface stays French.
    void workingDirectoryHasNoSay()
    {
        // The decoy has the country form of the name, which catalogueLocaleName prefers when it is
        // present. A search of the current directory would therefore show in localeName.
        QTemporaryDir folder;
        QFile decoy(folder.path() + "/velmira_fr_FR.qm");
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.close();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        const Translations::Installed installed = Translations::install(*QCoreApplication::instance());
        // The working directory is restored before the checks, so a failing comparison cannot
        // leave the other tests in the temporary folder.
        QDir::setCurrent(before);
        QCOMPARE(installed.localeName, QStringLiteral("fr"));
        QVERIFY(installed.program);
        QCOMPARE(QCoreApplication::translate("main_windows", "Software"), QStringLiteral("Logiciel"));
    }

    void missingCataloguesAreNotInstalled()
    {
        // An empty folder passed as the second argument replaces the resources as the place to
        // look. Nothing is found there, so neither translator is set, the default locale must be
        // C, and translate returns the source text.
        QTemporaryDir empty;
        const Translations::Installed installed =
            Translations::install(*QCoreApplication::instance(), empty.path());
        QVERIFY(!installed.program);
        QVERIFY(!installed.qt);
        QCOMPARE(QLocale(), QLocale::c());
        QCOMPARE(QCoreApplication::translate("main_windows", "Software"), QStringLiteral("Software"));
    }
};

VELMIRA_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
