#pragma once

#include "CaptureEndpoints.h"

// Capture endpoints on Linux: the PulseAudio sources (monitors of sinks excluded), which are also
// the capture devices the engine lists. Qt Multimedia's list of them is made once, at its first
// connection to the server, and never again: a server that starts after the program, or a source
// added after the server restarted, would never be listed. They are asked for here at every
// listing instead. An endpoint's name and id are both the source name (the name Qt Multimedia
// gives a PulseAudio device, so the device store's groups stay those of earlier versions); its
// description is the server's text for people, its format the source's own sample format. The
// volume is the source volume: its level in dB and its scalar, which PulseAudio shows as a
// percentage (1.0 = 100 % = 0 dB). There are no system effects to switch off and no Windows
// build, so the companion tool is never needed.
//
// Each call opens its own short connection to the server and gives up after a few seconds, so
// calls are safe from any thread and never hang on a dead server; no server is ever started.
// Capture goes through streams of our own (PulseCaptureStream), which stay on their source.
class PulseCaptureEndpoints : public CaptureEndpoints
{
public:
    // The range offered for the master level. PulseAudio's own scale reaches down to silence
    // (minus infinity); levels below -100 dB are reported as -100 dB. The top is the highest level
    // PulseAudio's volume controls offer (153 %, about +11 dB).
    static const double minimumDb;
    static const double maximumDb;
    static const double incrementDb;

    QVector<Endpoint> activeEndpoints() override;
    // nullopt when no server answers: none runs, or its connection or the listing timed out.
    std::optional<QVector<Endpoint>> answeredEndpoints() override;
    bool listsCaptureDevices() const override;
    // The server's default source (which may be a monitor, not an active endpoint).
    QString defaultEndpointId() override;
    std::optional<int> systemEffectsValue(const QString& p_id) override;
    std::optional<Volume> volume(const QString& p_id) override;
    std::optional<VolumeRange> volumeRange(const QString& p_id) override;
    bool setVolumeDb(const QString& p_id, double p_levelDb) override;
    std::optional<OsVersion> osVersion() override;
    void runCompanionTool(const QString& p_program, const QStringList& p_arguments) override;
    std::unique_ptr<CaptureStream> openCapture(const QString& p_id, const CaptureFormat& p_format) override;
};
