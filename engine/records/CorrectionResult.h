#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// One labelled row of the correction table: the twelve values of a row (ten octave bands, then the
// LAeq and LCeq columns). Setters signal only a real change.
class CorrectionResult : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QVariantList measureList READ measureList WRITE setMeasureList NOTIFY measureListChanged)

public:
    explicit CorrectionResult(const QString& p_label = QString(), const QVariantList& p_values = {},
                              QObject* p_parent = nullptr);

signals:
    void labelChanged();
    void measureListChanged();

public slots:
    QString label() const { return m_label; }
    void setLabel(const QString& p_label);
    QVariantList measureList() const { return m_measureList; }
    void setMeasureList(const QVariantList& p_values);

private:
    QString m_label;
    QVariantList m_measureList;
};
