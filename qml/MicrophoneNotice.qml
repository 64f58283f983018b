import QtQuick 2.15
import QtQuick.Controls 2.15
import "MeasureDisplay.js" as MeasureDisplay

// The sign, above the levels, that nothing is measured because the microphone is missing: the
// microphone lost while measuring (measuring waits for its return), or the chosen microphone
// absent since the start (the program waits for it), or the audio server still asked for the
// microphones (at a start while it does not answer). Shown until the microphone is there; the
// levels alone, at 0 in the idle colour, would not say why.
Label {
    id: notice

    readonly property bool shown: text !== ""

    visible: shown
    textFormat: Text.PlainText
    text: MeasureDisplay.microphoneNotice(QMLAudio.lostMicrophone, QMLAudioDevicesInfo.absentMicrophone,
                                          QMLAudioDevicesInfo.searchingMicrophone,
                                          QMLAudioDevicesInfo.serverUnanswered,
                                          qsTr("Microphone lost : %1. Measuring is paused until it is back."),
                                          qsTr("Microphone absent : %1. Waiting for it; nothing is measured."),
                                          qsTr("Searching for the microphone : waiting for the audio server; nothing is measured."),
                                          qsTr("Audio server not answering : waiting for it; nothing is measured."))
    color: "#ff5252"
    font.bold: true
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
}
