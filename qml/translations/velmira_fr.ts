<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>SystemError</name>
    <message>
        <source>the disk is full</source>
        <translation>le disque est plein</translation>
    </message>
    <message>
        <source>access refused</source>
        <translation>accès refusé</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>le dossier n&apos;existe pas</translation>
    </message>
</context>
<context>
    <name>AboutPage</name>
    <message>
        <source>Application Version</source>
        <translation>Version de l&apos;application</translation>
    </message>
    <message>
        <source>Build Number</source>
        <translation>Numéro de build</translation>
    </message>
    <message>
        <source>Build Hash</source>
        <translation>Hash de build</translation>
    </message>
    <message>
        <source>Build Date</source>
        <translation>Date de build</translation>
    </message>
    <message>
        <source>Device UUID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>UUID Copied</source>
        <translation>UUID copié</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Site internet</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Check Updates</source>
        <translation>Vérifier les mises à jour</translation>
    </message>
</context>
<context>
    <name>AcquisitionMgr</name>
    <message>
        <source>The image could not be saved to &quot;%1&quot;.</source>
        <translation>L&apos;image n&apos;a pu être sauvegardée dans &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>ApplicationSettings</name>
    <message>
        <source>The logo &quot;%1&quot; is not shown: at %2 x %3 pixels it is larger than a logo may be (%4 megapixels). Save it smaller, for example 1000 pixels wide, and choose it again.</source>
        <translation>Le logo « %1 » n&apos;est pas affiché : avec %2 × %3 pixels, il dépasse la taille admise pour un logo (%4 mégapixels). Enregistrez-le en plus petit, par exemple 1000 pixels de large, et choisissez-le de nouveau.</translation>
    </message>
    <message>
        <source>Room or configuration </source>
        <translation>La salle ou configuration </translation>
    </message>
    <message>
        <source> already exists !</source>
        <translation> existe déjà !</translation>
    </message>
    <message>
        <source>The settings cannot be saved in the file &quot;%1&quot;. They stay in force while the program runs; saving is tried again every minute.</source>
        <translation>Les réglages ne peuvent pas être sauvegardés dans le fichier « %1 ». Ils restent en vigueur tant que le programme tourne ; nouvel essai chaque minute.</translation>
    </message>
</context>
<context>
    <name>CorrectionPage</name>
    <message>
        <source>Room measuring</source>
        <translation>Mesure salle</translation>
    </message>
    <message>
        <source>Console measuring</source>
        <translation>Mesure console</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Confirm Values</source>
        <translation>Confirmer les valeurs</translation>
    </message>
    <message>
        <source>Are you sure you want to confirm these values ?</source>
        <translation>Êtes-vous sûr de vouloir confirmer ces valeurs ?</translation>
    </message>
    <message>
        <source>Spectral correction display</source>
        <translation>Correction spectrale afficheur</translation>
    </message>
    <message>
        <source>Temporal LCeq/LAeq Room Evolution</source>
        <translation>Évolution temporelle salle LCeq/LAeq</translation>
    </message>
</context>
<context>
    <name>DataMusicRecordMgr</name>
    <message>
        <source>Octave ( Hz )</source>
        <translation>Octave ( Hz )</translation>
    </message>
    <message>
        <source>Mesures salle ( dBA )</source>
        <translation>Mesures salle ( dBA )</translation>
    </message>
    <message>
        <source>Mesures console ( dBA )</source>
        <translation>Mesures console ( dBA )</translation>
    </message>
    <message>
        <source>Mesures salle ( dBC )</source>
        <translation>Mesures salle ( dBC )</translation>
    </message>
    <message>
        <source>Mesures console ( dBC )</source>
        <translation>Mesures console ( dBC )</translation>
    </message>
    <message>
        <source>Correction appliquee ( dBA )</source>
        <translation>Correction appliquée ( dBA )</translation>
    </message>
    <message>
        <source>Correction appliquee ( dBC )</source>
        <translation>Correction appliquée ( dBC )</translation>
    </message>
    <message>
        <source>The record is not being saved: the folder &quot;%1&quot; cannot be created. Trying again every minute.</source>
        <translation>L&apos;enregistrement n&apos;est pas sauvegardé : le dossier « %1 » ne peut pas être créé. Nouvel essai chaque minute.</translation>
    </message>
    <message>
        <source>The record is not being saved: the file &quot;%1&quot; cannot be opened (%2). Trying again every minute.</source>
        <translation>L&apos;enregistrement n&apos;est pas sauvegardé : le fichier « %1 » ne peut pas être ouvert (%2). Nouvel essai chaque minute.</translation>
    </message>
    <message>
        <source>The record is not being saved: writing to the file &quot;%1&quot; failed (%2). The disk may be full. Trying again every minute.</source>
        <translation>L&apos;enregistrement n&apos;est pas sauvegardé : l&apos;écriture dans le fichier « %1 » a échoué (%2). Le disque est peut-être plein. Nouvel essai chaque minute.</translation>
    </message>
    <message>
        <source>The summary of the record could not be written into the file &quot;%1&quot; (%2). The file was left as it was; trying again every minute.</source>
        <translation>Le résumé de l&apos;enregistrement n&apos;a pu être écrit dans le fichier « %1 » (%2). Le fichier est resté tel quel ; nouvel essai chaque minute.</translation>
    </message>
    <message>
        <source>Records are being saved again: everything kept while writing failed is now in the files.</source>
        <translation>Les enregistrements sont de nouveau sauvegardés : tout ce qui a été gardé pendant l&apos;échec de l&apos;écriture est maintenant dans les fichiers.</translation>
    </message>
    <message>
        <source>The record file &quot;%1&quot; was saved by another program while recording. The record goes on in the file now saved there; the lines it lacked have been added to it.</source>
        <translation>Le fichier d&apos;enregistrement « %1 » a été enregistré par un autre programme pendant la mesure. L&apos;enregistrement continue dans le fichier qui s&apos;y trouve maintenant ; les lignes qui lui manquaient y ont été ajoutées.</translation>
    </message>
</context>
<context>
    <name>HeaderToolBar</name>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Rehearsals</source>
        <translation>Répétition</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Concert</source>
        <translation>Concert</translation>
    </message>
    <message>
        <source>Please enter event name</source>
        <translation>Veuillez entrer le nom de l&apos;événement</translation>
    </message>
    <message>
        <source>Event name : </source>
        <translation>Nom de l&apos;événement : </translation>
    </message>
    <message>
        <source>Stop measuring</source>
        <translation>Arrêt de la mesure</translation>
    </message>
    <message>
        <source>Are you sure you want to stop measuring ?</source>
        <translation>Êtes-vous sûr de vouloir arrêter la mesure ?</translation>
    </message>
</context>
<context>
    <name>LateralToolBar</name>
    <message>
        <source>Exit Fullscreen</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Take Screenshot</source>
        <translation>Prendre une capture d&apos;écran</translation>
    </message>
</context>
<context>
    <name>MeasurementPage</name>
    <message>
        <source>Automatic mode : nothing is recorded until the fast LAeq stays above %1 dB(A) for %2 s.</source>
        <translation>Mode automatique : rien n&apos;est enregistré tant que le LAeq rapide ne reste pas au-dessus de %1 dB(A) pendant %2 s.</translation>
    </message>
    <message>
        <source>Overruns</source>
        <translation>Dépassements</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>LAeq</source>
        <translation>LAeq</translation>
    </message>
    <message>
        <source>LCeq</source>
        <translation>LCeq</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Non corrigée</translation>
    </message>
    <message>
        <source>LAeq Max</source>
        <translation>LAeq Max</translation>
    </message>
    <message>
        <source>LCeq Max</source>
        <translation>LCeq Max</translation>
    </message>
</context>
<context>
    <name>MeasurementWidgetItem</name>
    <message>
        <source>Average sound exposure over 15 minutes</source>
        <translation>Exposition sonore moyenne sur 15 minutes</translation>
    </message>
    <message>
        <source>Exit Fullscreen</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Plein écran</translation>
    </message>
</context>
<context>
    <name>RealTimePage</name>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Adult Event : </source>
        <translation>Événement adulte : </translation>
    </message>
    <message>
        <source>Child Event : </source>
        <translation>Événement enfant : </translation>
    </message>
    <message>
        <source>No Microphone Found</source>
        <translation>Aucun micro trouvé</translation>
    </message>
    <message>
        <source>Sensibility ( dBFS )</source>
        <translation>Sensibilité ( dBFS )</translation>
    </message>
    <message>
        <source>Correction applied</source>
        <translation>Correction appliquée</translation>
    </message>
    <message>
        <source>Correction NOT applied</source>
        <translation>Correction NON appliquée</translation>
    </message>
    <message>
        <source>Calibrated</source>
        <translation>Calibré</translation>
    </message>
    <message>
        <source>NOT calibrated</source>
        <translation>NON calibré</translation>
    </message>
    <message>
        <source>Temporal LCeq/LAeq evolution</source>
        <translation>Évolution temporelle LCeq/LAeq</translation>
    </message>
    <message>
        <source>Overruns</source>
        <translation>Dépassements</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>LCeq Max</source>
        <translation>LCeq Max</translation>
    </message>
    <message>
        <source>LAeq Max</source>
        <translation>LAeq Max</translation>
    </message>
</context>
<context>
    <name>main_windows</name>
    <message>
        <source>&amp;Profile</source>
        <translation>&amp;Profil</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Réglages</translation>
    </message>
    <message>
        <source>&amp;Correction</source>
        <translation>&amp;Correction</translation>
    </message>
    <message>
        <source>&amp;Measurement</source>
        <translation>&amp;Mesures</translation>
    </message>
    <message>
        <source>&amp;Real Time</source>
        <translation>&amp;Temps réel</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;À propos</translation>
    </message>
    <message>
        <source>Screenshot done in</source>
        <translation>Capture d&apos;écran effectuée dans</translation>
    </message>
    <message>
        <source>Screenshots done</source>
        <translation>Captures d&apos;écran effectuées</translation>
    </message>
    <message>
        <source>The screenshots could not be saved to</source>
        <translation>Les captures d&apos;écran n&apos;ont pu être sauvegardées dans</translation>
    </message>
    <message>
        <source>No folder could be made for the screenshots</source>
        <translation>Aucun dossier n&apos;a pu être créé pour les captures d&apos;écran</translation>
    </message>
    <message>
        <source>Update ?</source>
        <translation>Mettre à jour ?</translation>
    </message>
    <message>
        <source>Do not warn me again</source>
        <translation>Ne plus me prévenir</translation>
    </message>
    <message>
        <source>Quit application ?</source>
        <translation>Quitter l&apos;application ?</translation>
    </message>
    <message>
        <source>Are you sure you want to quit application ?</source>
        <translation>Êtes-vous sûr de vouloir quitter l&apos;application ?</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Logiciel</translation>
    </message>
</context>
<context>
    <name>MusicLevelProcessingModule</name>
    <message>
        <source>Unkown etb</source>
        <translation>Établissement inconnu</translation>
    </message>
    <message>
        <source>Unkown location</source>
        <translation>Salle inconnue</translation>
    </message>
    <message>
        <source>bad state</source>
        <translation>Opération impossible dans l&apos;état actuel</translation>
    </message>
    <message>
        <source>no room calibration data found in calibration file</source>
        <translation>Aucune mesure de la salle dans le fichier de calibration</translation>
    </message>
    <message>
        <source>no console calibration data found in calibration file</source>
        <translation>Aucune mesure de la console dans le fichier de calibration</translation>
    </message>
    <message>
        <source>no calibration data found in calibration file</source>
        <translation>Aucune donnée de calibration dans le fichier de calibration</translation>
    </message>
    <message>
        <source>calibration process failed</source>
        <translation>Échec de la calibration</translation>
    </message>
    <message>
        <source>fail to load calibration file</source>
        <translation>Impossible de charger le fichier de calibration</translation>
    </message>
    <message>
        <source>fail to load calibration informations</source>
        <translation>Impossible de lire les informations de calibration</translation>
    </message>
    <message>
        <source>calibration location is not corresponding to measurement location</source>
        <translation>Le lieu de la calibration ne correspond pas au lieu de la mesure</translation>
    </message>
</context>
<context>
    <name>MenuPanel</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>ProfilePage</name>
    <message>
        <source>Establishment</source>
        <translation>Établissement</translation>
    </message>
    <message>
        <source>Configurations</source>
        <translation>Configurations</translation>
    </message>
    <message>
        <source>Establishment Name</source>
        <translation>Nom de l&apos;établissement</translation>
    </message>
    <message>
        <source>Street Name</source>
        <translation>Nom de la rue</translation>
    </message>
    <message>
        <source>Address Addition</source>
        <translation>Adresse additionnelle</translation>
    </message>
    <message>
        <source>Postal Code</source>
        <translation>CP</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ville</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Pays</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>Sauvegarder le profil</translation>
    </message>
    <message>
        <source>Profile Saved</source>
        <translation>Profil sauvegardé</translation>
    </message>
    <message>
        <source>Validate ?</source>
        <translation>Valider ?</translation>
    </message>
    <message>
        <source>Are you sure you want to validate informations ?</source>
        <translation>Êtes-vous sûr de vouloir valider ces informations ?</translation>
    </message>
    <message>
        <source>Search Configuration...</source>
        <translation>Rechercher une configuration...</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Effacer la recherche</translation>
    </message>
    <message>
        <source>Delete ?</source>
        <translation>Supprimer ?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete configuration </source>
        <translation>Êtes-vous sûr de vouloir supprimer la configuration </translation>
    </message>
    <message>
        <source>Add Configuration</source>
        <translation>Ajouter une configuration</translation>
    </message>
    <message>
        <source>Configuration Name</source>
        <translation>Nom de la configuration</translation>
    </message>
    <message>
        <source>Please enter configuration name</source>
        <translation>Veuillez entrer le nom de la configuration</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Refresh logos</source>
        <translation>Mettre à jour la liste</translation>
    </message>
</context>
<context>
    <name>QMLDeviceInfoInterface</name>
    <message>
        <source>Searching for the microphone : The program is asking the audio server for it. Measuring can start as soon as it is found; you will be told.</source>
        <translation>Recherche du microphone : Le programme le demande au serveur audio. La mesure pourra démarrer dès qu&apos;il sera trouvé ; un message vous le dira.</translation>
    </message>
    <message>
        <source>No calibration measurement : Start the calibration with the calibrator on the microphone before calibrating.</source>
        <translation>Aucune mesure de calibration : Lancez la calibration avec le calibreur posé sur le micro avant de calibrer.</translation>
    </message>
    <message>
        <source>No signal measured : Ensure that the calibrator is on the microphone and switched on.</source>
        <translation>Aucun signal mesuré : Vérifiez que le calibreur est posé sur le micro et allumé.</translation>
    </message>
    <message>
        <source>Calibration lost : The stored sensitivity of the microphone %1 is missing or damaged. Calibrate it again before measuring.</source>
        <translation>Calibration perdue : La sensibilité enregistrée du micro %1 est absente ou endommagée. Calibrez-le de nouveau avant de mesurer.</translation>
    </message>
    <message>
        <source>Calibration not started : No microphone found. Connect the microphone and search for it again.</source>
        <translation>Calibration non démarrée : Aucun micro trouvé. Branchez le micro et lancez une nouvelle recherche.</translation>
    </message>
    <message>
        <source>Calibration not started : The microphone could not be opened in its audio format. Ensure that it is properly connected and search for it again.</source>
        <translation>Calibration non démarrée : Le micro n&apos;a pu être ouvert dans son format audio. Vérifiez qu&apos;il est bien branché et lancez une nouvelle recherche.</translation>
    </message>
    <message>
        <source>Microphone lost : %1 is no longer available (unplugged, or its audio server stopped). The calibration was stopped; start it again once the microphone is back.</source>
        <translation>Microphone perdu : %1 n&apos;est plus disponible (débranché, ou son serveur audio s&apos;est arrêté). La calibration a été arrêtée ; relancez-la une fois le microphone revenu.</translation>
    </message>
    <message>
        <source>Microphone found : %1 is now available and selected.</source>
        <translation>Microphone trouvé : %1 est maintenant disponible et sélectionné.</translation>
    </message>
    <message>
        <source>No level received : The microphone delivers nothing. Ensure that it is connected and not muted.</source>
        <translation>Aucun niveau reçu : Le micro ne transmet rien. Vérifiez qu&apos;il est bien branché et pas coupé.</translation>
    </message>
    <message>
        <source>Microphone saturated : The calibrator&apos;s tone reaches the input&apos;s full scale. Lower the input gain.</source>
        <translation>Saturation du micro : Le signal du calibreur atteint la pleine échelle de l&apos;entrée. Baissez le gain d&apos;entrée.</translation>
    </message>
    <message>
        <source>Waiting for a steady level : %1 seconds are needed.</source>
        <translation>En attente d&apos;un niveau stable : il faut %1 secondes.</translation>
    </message>
    <message>
        <source>Level not steady : The last %1 seconds differ by %2 dB (at most %3 dB). Hold the calibrator on the microphone, switched on.</source>
        <translation>Niveau instable : Les %1 dernières secondes diffèrent de %2 dB (au plus %3 dB). Maintenez le calibreur allumé sur le micro.</translation>
    </message>
    <message>
        <source>Not a calibrator&apos;s level : It would make the sensitivity %1 dB, outside what a measurement microphone has (%2 to %3 dB). Ensure that the calibrator (94 dB) is on the microphone and switched on.</source>
        <translation>Niveau sans calibreur : La sensibilité serait de %1 dB, hors de celles d&apos;un micro de mesure (%2 à %3 dB). Vérifiez que le calibreur (94 dB) est posé sur le micro et allumé.</translation>
    </message>
    <message>
        <source>Not a calibrator&apos;s tone : Only %1 % of the sound lies in the 1 kHz octave band, where a calibrator&apos;s tone puts nearly all of it (at least %2 %). Ensure that the calibrator (94 dB, 1 kHz) is on the microphone and switched on.</source>
        <translation>Son sans calibreur : Seuls %1 % du son se trouvent dans la bande d&apos;octave de 1 kHz, où le son d&apos;un calibreur en place presque tout (au moins %2 %). Vérifiez que le calibreur (94 dB, 1 kHz) est posé sur le micro et allumé.</translation>
    </message>
    <message>
        <source>Calibration stopped : Start the calibration with the calibrator on the microphone before calibrating.</source>
        <translation>Calibration arrêtée : Lancez la calibration avec le calibreur posé sur le micro avant de calibrer.</translation>
    </message>
    <message>
        <source>Calibration lost : The stored frequency response of the microphone %1 is damaged. Load its calibration file again before measuring.</source>
        <translation>Calibration perdue : La réponse en fréquence enregistrée du micro %1 est endommagée. Rechargez son fichier de calibration avant de mesurer.</translation>
    </message>
    <message>
        <source>Microphone absent : %1 is not connected. The program waits for it and selects it as soon as it is plugged in; nothing is measured until then. To use another microphone, search for the microphones on the Settings page.</source>
        <translation>Microphone absent : %1 n&apos;est pas branché. Le programme l&apos;attend et le reprend dès qu&apos;il est branché ; d&apos;ici là, rien n&apos;est mesuré. Pour utiliser un autre microphone, lancez la recherche des microphones dans les réglages.</translation>
    </message>
    <message>
        <source>Audio server not answering : The audio server does not answer, so the microphones cannot be listed. The program asks it again every two seconds and takes the microphone as soon as it answers; nothing is measured until then.</source>
        <translation>Serveur audio sans réponse : Le serveur audio ne répond pas, les micros ne peuvent donc pas être listés. Le programme le redemande toutes les deux secondes et prend le micro dès qu&apos;il répond ; d&apos;ici là, rien n&apos;est mesuré.</translation>
    </message>
    <message>
        <source>The calibration is in force but could not be saved in the file &quot;%1&quot; (full disk?): it would be lost when the program stops. Saving is tried again every minute.</source>
        <translation>La calibration est en vigueur mais n&apos;a pas pu être sauvegardée dans le fichier « %1 » (disque plein ?) : elle serait perdue à l&apos;arrêt du programme. Nouvel essai chaque minute.</translation>
    </message>
    <message>
        <source>Calibration refused : The microphone clipped during the calibration, so its level reads low. Lower the input gain, then start the calibration again.</source>
        <translation>Calibration refusée : Le micro a saturé pendant la calibration, son niveau est donc sous-estimé. Baissez le gain d&apos;entrée, puis relancez la calibration.</translation>
    </message>
</context>
<context>
    <name>UnsavedCalibration</name>
    <message>
        <source>Calibration not saved : The calibration of the microphone could not be saved in the file &quot;%1&quot; (full disk?). If the program quits now, it is lost, and the next start measures with the calibration saved before. Free some space on the disk: saving is tried again every minute. Quit anyway?</source>
        <translation>Calibration non sauvegardée : La calibration du micro n&apos;a pas pu être sauvegardée dans le fichier « %1 » (disque plein ?). Si le programme quitte maintenant, elle est perdue, et le prochain démarrage mesure avec la calibration sauvegardée auparavant. Libérez de la place sur le disque : la sauvegarde est retentée chaque minute. Quitter quand même ?</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>VELMIRA cannot start: the folder that keeps it from running twice is not safe (%1).</source>
        <translation>VELMIRA ne peut pas démarrer : le dossier qui l&apos;empêche de s&apos;ouvrir deux fois n&apos;est pas sûr (%1).</translation>
    </message>
</context>
<context>
    <name>AudioInputWatch</name>
    <message>
        <source>No sound received : The microphone %1 has delivered nothing for %2 seconds; the levels are not updated. Check that it is connected.</source>
        <translation>Aucun son reçu : Le microphone %1 n&apos;a rien transmis depuis %2 secondes ; les niveaux ne sont plus mis à jour. Vérifiez qu&apos;il est bien branché.</translation>
    </message>
    <message>
        <source>Waiting for the audio server : It has not answered for %2 seconds; measuring of %1 begins as soon as it does.</source>
        <translation>En attente du serveur audio : Il ne répond plus depuis %2 secondes ; la mesure de %1 commence dès qu&apos;il répond.</translation>
    </message>
    <message>
        <source>Input volume managed by the program : The volume of %1 was changed to %2 dB while measuring. The program holds it at 0 dB while it measures and has set it back; the levels stay those of the calibrated microphone.</source>
        <translation>Volume d&apos;entrée géré par le programme : Le volume de %1 a été changé à %2 dB pendant la mesure. Le programme le maintient à 0 dB pendant qu&apos;il mesure et l&apos;a rétabli ; les niveaux restent ceux du micro calibré.</translation>
    </message>
    <message>
        <source>Input mute managed by the program : %1 was muted while measuring. The program keeps it on while it measures and has switched it on again; the muted seconds are left out, the levels stay those of the calibrated microphone.</source>
        <translation>Coupure du micro gérée par le programme : %1 a été coupé pendant la mesure. Le programme le laisse actif pendant qu&apos;il mesure et l&apos;a réactivé ; les secondes coupées sont écartées, les niveaux restent ceux du micro calibré.</translation>
    </message>
</context>
<context>
    <name>QMLAudioInterface</name>
    <message>
        <source>Microphone lost : %1 is no longer available (unplugged, or its audio server stopped). The room measurement was cancelled; start it again once the microphone is back.</source>
        <translation>Microphone perdu : %1 n&apos;est plus disponible (débranché, ou son serveur audio s&apos;est arrêté). La mesure salle a été annulée ; relancez-la une fois le microphone revenu.</translation>
    </message>
    <message>
        <source>Microphone lost : %1 is no longer available (unplugged, or its audio server stopped). The console measurement was cancelled; start it again once the microphone is back.</source>
        <translation>Microphone perdu : %1 n&apos;est plus disponible (débranché, ou son serveur audio s&apos;est arrêté). La mesure console a été annulée ; relancez-la une fois le microphone revenu.</translation>
    </message>
    <message>
        <source>Microphone lost : %1 is no longer available (unplugged, or its audio server stopped). Measuring is paused and goes on by itself as soon as the microphone is back; until then the levels are not updated.</source>
        <translation>Microphone perdu : %1 n&apos;est plus disponible (débranché, ou son serveur audio s&apos;est arrêté). La mesure est suspendue et reprendra d&apos;elle-même dès le retour du microphone ; d&apos;ici là, les niveaux ne sont plus mis à jour.</translation>
    </message>
    <message>
        <source>Microphone back : %1 delivers sound again; nothing was measured from %2 to %3. Measuring goes on.</source>
        <translation>Microphone retrouvé : %1 transmet de nouveau du son ; rien n&apos;a été mesuré de %2 à %3. La mesure reprend.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start measurement : Check if input audio settings are correct.</source>
        <translation>Impossible de démarrer la mesure : Vérifiez que les paramètres de l&apos;entrée audio sont corrects.</translation>
    </message>
    <message>
        <source>Concert window passed : The computer&apos;s clock was set past the end of the concert window before it started; nothing was recorded. Check the clock and choose the concert mode again.</source>
        <translation>Plage du concert dépassée : L&apos;horloge de l&apos;ordinateur a été avancée au-delà de la fin de la plage du concert avant son début ; rien n&apos;a été enregistré. Vérifiez l&apos;horloge et choisissez de nouveau le mode concert.</translation>
    </message>
    <message>
        <source>Concert timer not valid : Ensure that the start and end times are valid and different.</source>
        <translation>Minuterie du concert invalide : Vérifiez que les heures de début et de fin sont valides et différentes.</translation>
    </message>
    <message>
        <source>Device not calibrated : Ensure that the device is calibrated.</source>
        <translation>Périphérique non calibré : Vérifiez que le micro est bien calibré.</translation>
    </message>
    <message>
        <source>Device not valid : Ensure that the device is properly connected.</source>
        <translation>Périphérique invalide : Vérifiez que le micro est branché et correctement configuré.</translation>
    </message>
    <message>
        <source>Wrong device : Ensure that the calibrated device is the same as the current one.</source>
        <translation>Mauvais périphérique : Vérifiez que le micro calibré est celui que vous utilisez ici.</translation>
    </message>
    <message>
        <source>Calibration failed : The correction could not be computed or saved. Repeat the room and console measurements.</source>
        <translation>Échec de la calibration : La correction n&apos;a pu être calculée ou enregistrée. Refaites les mesures salle et console.</translation>
    </message>
    <message>
        <source>Calibration refused : The room measurement received no sound. Check that the microphone is connected and its input not muted, then measure the room again.</source>
        <translation>Calibration refusée : La mesure salle n&apos;a reçu aucun son. Vérifiez que le micro est branché et que son entrée n&apos;est pas coupée, puis refaites la mesure salle.</translation>
    </message>
    <message>
        <source>Calibration refused : The console measurement received no sound. Check that the microphone is connected and its input not muted, then measure at the console again.</source>
        <translation>Calibration refusée : La mesure console n&apos;a reçu aucun son. Vérifiez que le micro est branché et que son entrée n&apos;est pas coupée, puis refaites la mesure console.</translation>
    </message>
    <message>
        <source>Calibration refused : One of the measurements received no signal in the %1 Hz octave band. Play music that covers every octave during both measurements, then measure again.</source>
        <translation>Calibration refusée : L&apos;une des mesures n&apos;a reçu aucun signal dans l&apos;octave de %1 Hz. Diffusez une musique qui couvre toutes les octaves pendant les deux mesures, puis recommencez.</translation>
    </message>
    <message>
        <source>Measurement refused : The loaded calibration was made for another venue or room. Run the correction procedure for this room.</source>
        <translation>Mesure refusée : La calibration chargée a été faite pour un autre établissement ou une autre salle. Faites la correction pour cette salle.</translation>
    </message>
    <message>
        <source>Concert planned : The room measuring cannot start while a concert waits for its start time. Leave the concert mode first.</source>
        <translation>Concert programmé : La mesure salle ne peut pas démarrer tant qu&apos;un concert attend son heure de début. Quittez d&apos;abord le mode concert.</translation>
    </message>
    <message>
        <source>Concert cancelled : The room was changed while the concert waited for its start time. Choose the concert mode again.</source>
        <translation>Concert annulé : La salle a été changée pendant que le concert attendait son heure de début. Choisissez de nouveau le mode concert.</translation>
    </message>
    <message>
        <source>Concert planned : The microphone cannot be changed while a concert waits for its start time. Leave the concert mode first.</source>
        <translation>Concert programmé : Le microphone ne peut pas être changé tant qu&apos;un concert attend son heure de début. Quittez d&apos;abord le mode concert.</translation>
    </message>
    <message>
        <source>Calibration refused : The microphone clipped during the console measurement, so its levels read low. Lower the input gain, then measure at the console again.</source>
        <translation>Calibration refusée : Le micro a saturé pendant la mesure console, ses niveaux sont donc sous-estimés. Baissez le gain d&apos;entrée, puis refaites la mesure console.</translation>
    </message>
    <message>
        <source>Calibration refused : The microphone clipped during the room measurement, so its levels read low. Lower the input gain, then measure the room again.</source>
        <translation>Calibration refusée : Le micro a saturé pendant la mesure salle, ses niveaux sont donc sous-estimés. Baissez le gain d&apos;entrée, puis refaites la mesure salle.</translation>
    </message>
    <message>
        <source>Calibration refused : The A- and C-weighted corrections of the %1 Hz octave band differ by %2 dB, more than the weightings explain. Measure the room and the console again.</source>
        <translation>Calibration refusée : Dans l&apos;octave de %1 Hz, la correction en dBA s&apos;écarte de %2 dB de la correction en dBC, plus que les pondérations ne l&apos;expliquent. Refaites la mesure salle et la mesure console.</translation>
    </message>
</context>
<context>
    <name>SettingsMicrophonePanel</name>
    <message>
        <source>Device</source>
        <translation>Périphérique</translation>
    </message>
    <message>
        <source>Search Microphone</source>
        <translation>Rechercher le microphone</translation>
    </message>
    <message>
        <source>No Microphone Found</source>
        <translation>Pas de micro trouvé</translation>
    </message>
    <message>
        <source>Searching for microphones (waiting for the audio server)…</source>
        <translation>Recherche des micros (en attente du serveur audio)…</translation>
    </message>
    <message>
        <source>Sampling rate (Hz)</source>
        <translation>Échantillonnage (Hz)</translation>
    </message>
    <message>
        <source>Sample size (bits)</source>
        <translation>Quantification (bits)</translation>
    </message>
    <message>
        <source>Sensitivity (dBFS)</source>
        <translation>Sensibilité (dBFS)</translation>
    </message>
    <message>
        <source>Range (dB)</source>
        <translation>Dynamique (dB)</translation>
    </message>
    <message>
        <source>Microphone absent : %1</source>
        <translation>Microphone absent : %1</translation>
    </message>
    <message>
        <source>Audio server not answering</source>
        <translation>Serveur audio sans réponse</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Trigger points</source>
        <translation>Seuils de déclenchement</translation>
    </message>
    <message>
        <source>Calibration file loaded !</source>
        <translation>Fichier de calibration chargé !</translation>
    </message>
    <message>
        <source>Could not load calibration file</source>
        <translation>Échec lors du chargement du fichier</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuelle</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Numéro de série</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibrer</translation>
    </message>
    <message>
        <source>Load Calibration</source>
        <translation>Charger la calibration</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Sensitivity (dBFS)</source>
        <translation>Sensibilité (dBFS)</translation>
    </message>
    <message>
        <source>Input Levels</source>
        <translation>Niveaux d&apos;entrées</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Concert Mode</source>
        <translation>Mode concert</translation>
    </message>
    <message>
        <source>Concert Mode Enabled</source>
        <translation>Mode concert activé</translation>
    </message>
    <message>
        <source>Automatic Mode</source>
        <translation>Mode automatique</translation>
    </message>
    <message>
        <source>Automatic Mode Enabled</source>
        <translation>Mode automatique activé</translation>
    </message>
    <message>
        <source>LCeq / LAeq Measurements</source>
        <translation>Mesures LCeq / LAeq</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Display original LA/LCeq values</source>
        <translation>Afficher les LA/LCeq non corrigés</translation>
    </message>
    <message>
        <source>Invert LA/LCeq display</source>
        <translation>Inverser valeurs LA/LCeq</translation>
    </message>
    <message>
        <source>Launch software at os startup</source>
        <translation>Lancer au démarrage du système d&apos;exploitation</translation>
    </message>
    <message>
        <source>Display Measurement Widget</source>
        <translation>Afficher le widget public</translation>
    </message>
    <message>
        <source>Microphone clipping : The input clipped during this calibration, which cannot be applied. Lower the input gain, then start the calibration again.</source>
        <translation>Saturation du micro : L&apos;entrée a saturé pendant cette calibration, qui ne peut pas être appliquée. Baissez le gain d&apos;entrée, puis relancez la calibration.</translation>
    </message>
</context>
<context>
    <name>TriggerPoints</name>
    <message>
        <source>Adult Mode</source>
        <translation>Mode adulte</translation>
    </message>
    <message>
        <source>Adult Mode Enabled</source>
        <translation>Mode adulte activé</translation>
    </message>
    <message>
        <source>Child Mode</source>
        <translation>Mode enfant</translation>
    </message>
    <message>
        <source>Child Mode Enabled</source>
        <translation>Mode enfant activé</translation>
    </message>
</context>
<context>
    <name>UpdateMgr</name>
    <message>
        <source>Update(s) available : 

</source>
        <translation>Mise(s) à jour disponible(s) : 

</translation>
    </message>
</context>
<context>
    <name>MicrophoneNotice</name>
    <message>
        <source>Microphone lost : %1. Measuring is paused until it is back.</source>
        <translation>Microphone perdu : %1. La mesure est suspendue jusqu&apos;à son retour.</translation>
    </message>
    <message>
        <source>Microphone absent : %1. Waiting for it; nothing is measured.</source>
        <translation>Microphone absent : %1. En attente ; rien n&apos;est mesuré.</translation>
    </message>
    <message>
        <source>Searching for the microphone : waiting for the audio server; nothing is measured.</source>
        <translation>Recherche du microphone : en attente du serveur audio ; rien n&apos;est mesuré.</translation>
    </message>
    <message>
        <source>Audio server not answering : waiting for it; nothing is measured.</source>
        <translation>Serveur audio sans réponse : en attente de sa réponse ; rien n&apos;est mesuré.</translation>
    </message>
</context>
<context>
    <name>ClippingNotice</name>
    <message>
        <source>Microphone clipping : The input reaches full scale, so the levels read low. Lower the input gain.</source>
        <translation>Saturation du micro : L&apos;entrée atteint la pleine échelle, les niveaux sont donc sous-estimés. Baissez le gain d&apos;entrée.</translation>
    </message>
</context>
</TS>
