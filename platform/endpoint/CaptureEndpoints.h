#pragma once

#include "CaptureStream.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// What the measurement engine needs of the operating system's capture endpoints (the system's own
// view of a capture device): which are active, their master level and its range, and, on Windows,
// whether the endpoint's system audio effects are on and which build the system is. The rules that
// decide what to do with these facts live in the engine; an implementation only reports and applies.
//
// Operations may be called from any thread (the engine's worker threads read volumes); an
// implementation holds no connection between calls and never waits without a time limit, except
// for runCompanionTool. A capture stream, once opened, keeps its own connection until it goes.
class CaptureEndpoints
{
public:
    struct Endpoint
    {
        QString id;   // identifies the endpoint in every other call
        QString name; // compared with the capture device's name
        // The system's text for people ("Built-in Audio Analog Stereo"); empty where it gives none.
        QString description;
        // The endpoint's own sample format, what it delivers unconverted; a rate of 0 where the
        // system does not tell.
        CaptureFormat format;
    };

    struct Volume
    {
        double levelDb = 0.0; // master level in dB
        double scalar = 0.0;  // the same level as the system's volume control shows it, 1.0 = 100 %
    };

    struct VolumeRange
    {
        double minimumDb = 0.0;
        double maximumDb = 0.0;
        double incrementDb = 0.0;
    };

    struct OsVersion
    {
        quint32 major = 0;
        quint32 minor = 0;
        quint32 build = 0;
    };

    virtual ~CaptureEndpoints();

    // The active capture endpoints in the system's order; empty when there are none or on failure.
    virtual QVector<Endpoint> activeEndpoints() = 0;
    // The same, told apart from a system that did not answer: nullopt when the audio service could
    // not be asked (none runs, or it does not answer within its time limit), so that "no endpoint"
    // is not taken for "no answer". The default implementation always answers (activeEndpoints).
    virtual std::optional<QVector<Endpoint>> answeredEndpoints();
    // True where the capture devices are this layer's endpoints, each read through openCapture:
    // the engine then lists its devices from activeEndpoints, asked afresh at every listing, and
    // not from Qt Multimedia's list. False by default (the devices are Qt Multimedia's).
    virtual bool listsCaptureDevices() const;
    // The id of the endpoint the system records from by default; empty when there is none, on
    // failure, and on systems whose layer does not tell (the default implementation).
    virtual QString defaultEndpointId();
    // The endpoint's system-effects value: 0 while the effects are on, nonzero when they are off.
    // nullopt when the system has no such switch or the value cannot be reached.
    virtual std::optional<int> systemEffectsValue(const QString& p_id) = 0;
    // nullopt when the endpoint cannot be reached.
    virtual std::optional<Volume> volume(const QString& p_id) = 0;
    virtual std::optional<VolumeRange> volumeRange(const QString& p_id) = 0;
    // Sets the master level as given (the caller has fitted it to the range); false on failure.
    virtual bool setVolumeDb(const QString& p_id, double p_levelDb) = 0;
    // The Windows version; nullopt on any other system or when it cannot be read.
    virtual std::optional<OsVersion> osVersion() = 0;
    // Starts the program (found by the system's search for executables) with the arguments and
    // waits until it has finished. Its outcome is not reported.
    virtual void runCompanionTool(const QString& p_program, const QStringList& p_arguments) = 0;
    // A capture stream on the endpoint, not yet started, belonging to the calling thread; nullptr
    // where this system's layer does not capture (the caller then reads the device through Qt
    // Multimedia; the default implementation). A stream that cannot be opened (no such endpoint,
    // a format the system refuses, no audio service) still comes back and fails once started.
    virtual std::unique_ptr<CaptureStream> openCapture(const QString& p_id, const CaptureFormat& p_format);

    // The implementation in use: the one given to setInstance, else this system's own.
    static CaptureEndpoints* instance();
    // Replaces the implementation in use (tests install a fake); nullptr restores the system's own.
    // Returns the replacement in use before (nullptr for the system's own). The caller keeps
    // ownership and must restore the previous one before destroying it.
    static CaptureEndpoints* setInstance(CaptureEndpoints* p_endpoints);

private:
    // This system's implementation, defined by the platform's source file; lives for the process.
    static CaptureEndpoints* systemEndpoints();
};
