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
