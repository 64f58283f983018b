#pragma once

#include "endpoint/CaptureEndpoints.h"

#include <QMutex>
#include <QPair>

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

    // Adds an endpoint, or replaces the one with the same id.
    void addEndpoint(const FakeEndpoint& p_endpoint);
    // Also forgets the default endpoint.
    void removeAllEndpoints();
    // Changes the volume the system reports, as a user would with the volume control.
    void setSystemVolume(const QString& p_id, double p_levelDb, double p_scalar);
    void setRange(const VolumeRange& p_range);
    void setOsVersion(std::optional<OsVersion> p_version);
    // The id defaultEndpointId reports; empty at first.
    void setDefaultEndpoint(const QString& p_id);

    // What has been asked so far.
    int volumeReads() const;
    QList<QPair<QString, double>> volumeSets() const;
    QList<ToolRun> toolRuns() const;

    QVector<Endpoint> activeEndpoints() override;
    QString defaultEndpointId() override;
    std::optional<int> systemEffectsValue(const QString& p_id) override;
    std::optional<Volume> volume(const QString& p_id) override;
    std::optional<VolumeRange> volumeRange(const QString& p_id) override;
    bool setVolumeDb(const QString& p_id, double p_levelDb) override;
    std::optional<OsVersion> osVersion() override;
    void runCompanionTool(const QString& p_program, const QStringList& p_arguments) override;

private:
    FakeEndpoint* find(const QString& p_id);

    CaptureEndpoints* m_previous;
    mutable QMutex m_mutex;
    QList<FakeEndpoint> m_endpoints;
    VolumeRange m_range{-10.0, 30.0, 0.5};
    std::optional<OsVersion> m_osVersion;
    QString m_defaultId;
    int m_volumeReads = 0;
    QList<QPair<QString, double>> m_volumeSets;
    QList<ToolRun> m_toolRuns;
};
