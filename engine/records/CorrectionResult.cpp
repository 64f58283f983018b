/*
 * Stores a table row's label and value list, and each setter emits its change signal only when the
 * new value differs from the stored one.
 */
#include "CorrectionResult.h"

CorrectionResult::CorrectionResult(const QString& p_label, const QVariantList& p_values, QObject* p_parent)
    : QObject(p_parent), m_label(p_label), m_measureList(p_values)
{
}

void CorrectionResult::setLabel(const QString& p_label)
{
    if (p_label == m_label)
        return;
    m_label = p_label;
    emit labelChanged();
}

void CorrectionResult::setMeasureList(const QVariantList& p_values)
{
    // Comparing whole lists means setting an equal list re-notifies nobody.
    if (p_values == m_measureList)
        return;
    m_measureList = p_values;
    emit measureListChanged();
}
