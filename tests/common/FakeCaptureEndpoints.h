#pragma once

#include "endpoint/CaptureEndpoints.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>

#include <mutex>

// A capture stream the test drives: bytes arrive when it feeds them, the capture ends when it says
// so. Like a real one it announces both in a later turn of the event loop.
class FakeCaptureStream : public CaptureStream
{
    Q_OBJECT

public:
    FakeCaptureStream(const QString& p_id, bool p_failsAtStart) : m_id(p_id), m_failsAtStart(p_failsAtStart)
    {
    }

    void start() override
    {
        m_started = true;
        if (m_failsAtStart)
            fail(QStringLiteral("no such source: ") + m_id);
    }
    bool isStarted() const { return m_started; }
    QString id() const { return m_id; }
    // Bytes captured; nothing once the capture has ended.
    void feed(const QByteArray& p_bytes) { deliver(p_bytes); }
    // The endpoint went: the capture ends.
    void end(const QString& p_reason) { fail(p_reason); }

private:
    QString m_id;
    bool m_failsAtStart = false;
    bool m_started = false;
};

// Capture endpoints for tests: a list of endpoints with their effects value and volume, a volume
// range, an optional Windows version, and a record of what was asked. Installs itself as
// CaptureEndpoints::instance() for its lifetime (fakes nest: the one made last is in use). Safe to call from
// several threads.
class FakeCaptureEndpoints : public CaptureEndpoints
{
public:
    struct FakeEndpoint
    {
        QString id;
        QString name;
        std::optional<int> effectsValue; // nullopt: the endpoint has no effects switch
        double levelDb = 0.0;
        double scalar = 1.0;
    };

    struct ToolRun
    {
        QString program;
        QStringList arguments;
    };

    FakeCaptureEndpoints();
    ~FakeCaptureEndpoints() override;

    // The format an endpoint reports unless told otherwise: 48000 Hz, 16-bit signed, mono.
    static CaptureFormat defaultFormat();

    // Adds an endpoint, or replaces the one with the same id, with the description and own format
    // it reports when listed.
    void addEndpoint(const FakeEndpoint& p_endpoint, const QString& p_description = QString(),
                     const CaptureFormat& p_format = defaultFormat());
    // As when the endpoint is unplugged: no longer listed, its capture streams end.
    void removeEndpoint(const QString& p_id);
    // Also forgets the default endpoint.
    void removeAllEndpoints();
    // Changes the volume the system reports, as a user would with the volume control.
    void setSystemVolume(const QString& p_id, double p_levelDb, double p_scalar);
    void setRange(const VolumeRange& p_range);
    void setOsVersion(std::optional<OsVersion> p_version);
    // The id defaultEndpointId reports; empty at first.
    void setDefaultEndpoint(const QString& p_id);

    // Capture streams: off at first, so that inputs read Qt Multimedia's (fake) devices. On, every
    // endpoint gives streams the test drives; one that is not listed gives streams that fail once
    // started, as a system's do for a missing source. Call on the thread that opens the streams.
    void setCaptures(bool p_captures);
    // Whether the capture devices are the endpoints (as on Linux): off at first, so that the
    // engine lists Qt Multimedia's (fake) devices. On, it lists the endpoints and reads them
    // through their streams, which the switch also turns on.
    void setListsCaptureDevices(bool p_lists);
    // How often the endpoints were listed so far.
    int listings() const;
    // The streams opened so far on the endpoint and not yet gone, oldest first.
    QList<FakeCaptureStream*> openedCaptures(const QString& p_id) const;

    // What has been asked so far.
    int volumeReads() const;
    QList<QPair<QString, double>> volumeSets() const;
    QList<ToolRun> toolRuns() const;

    QVector<Endpoint> activeEndpoints() override;
    bool listsCaptureDevices() const override;
    QString defaultEndpointId() override;
    std::optional<int> systemEffectsValue(const QString& p_id) override;
    std::optional<Volume> volume(const QString& p_id) override;
    std::optional<VolumeRange> volumeRange(const QString& p_id) override;
    bool setVolumeDb(const QString& p_id, double p_levelDb) override;
    std::optional<OsVersion> osVersion() override;
    void runCompanionTool(const QString& p_program, const QStringList& p_arguments) override;
    std::unique_ptr<CaptureStream> openCapture(const QString& p_id, const CaptureFormat& p_format) override;

private:
    FakeEndpoint* find(const QString& p_id);

    // What an endpoint reports of itself when listed, beside its id and name.
    struct Details
    {
        QString description;
        CaptureFormat format;
    };

    CaptureEndpoints* m_previous;
    // A standard mutex, whose locking ThreadSanitizer sees (a QMutex it does not).
    mutable std::mutex m_mutex;
    QList<FakeEndpoint> m_endpoints;
    QHash<QString, Details> m_details;
    VolumeRange m_range{-10.0, 30.0, 0.5};
    std::optional<OsVersion> m_osVersion;
    QString m_defaultId;
    int m_volumeReads = 0;
    QList<QPair<QString, double>> m_volumeSets;
    QList<ToolRun> m_toolRuns;
    bool m_captures = false;
    bool m_listsDevices = false;
    int m_listings = 0;
    QList<QPointer<FakeCaptureStream>> m_streams;
};
