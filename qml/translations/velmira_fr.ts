<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
        <source>Room or configuration </source>
        <translation>La salle ou configuration </translation>
    </message>
    <message>
        <source> already exists !</source>
        <translation> existe déjà !</translation>
    </message>
</context>
<context>
    <name>DataMusicRecordMgr</name>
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
        <source>The summary of the record could not be written into the file &quot;%1&quot; (%2). The file was left as it was.</source>
        <translation>Le résumé de l&apos;enregistrement n&apos;a pu être écrit dans le fichier « %1 » (%2). Le fichier est resté tel quel.</translation>
    </message>
</context>
<context>
    <name>QMLDeviceInfoInterface</name>
    <message>
        <source>No calibration measurement : Start the calibration with the calibrator on the microphone before calibrating.</source>
        <translation>Aucune mesure de calibration : Lancez la calibration avec le calibreur posé sur le micro avant de calibrer.</translation>
    </message>
    <message>
        <source>No signal measured : Ensure that the calibrator is on the microphone and switched on.</source>
        <translation>Aucun signal mesuré : Vérifiez que le calibreur est posé sur le micro et allumé.</translation>
    </message>
</context>
<context>
    <name>QMLAudioInterface</name>
    <message>
        <source>Couldn&apos;t start measurement : Check if input audio settings are correct.</source>
        <translation>Impossible de démarrer la mesure : Vérifiez que les paramètres de l&apos;entrée audio sont corrects.</translation>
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
        <source>Measurement refused : The loaded calibration was made for another venue or room. Run the correction procedure for this room.</source>
        <translation>Mesure refusée : La calibration chargée a été faite pour un autre établissement ou une autre salle. Faites la correction pour cette salle.</translation>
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
    <name>main_windows</name>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Logiciel</translation>
    </message>
</context>
</TS>
