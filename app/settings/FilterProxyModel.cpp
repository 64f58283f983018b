/*
 * Sorts rows by their lowered display text, using a collator for the current default locale.
 */
#include "settings/FilterProxyModel.h"

FilterProxyModel::FilterProxyModel(QObject* p_parent) : QSortFilterProxyModel(p_parent) {}

void FilterProxyModel::refilter()
{
    invalidateFilter();
}

bool FilterProxyModel::lessThan(const QModelIndex& p_left, const QModelIndex& p_right) const
{
    // Rebuilt whenever the default locale no longer matches, so sorting follows locale changes
    // made after construction.
    if (m_collator.locale() != QLocale())
        m_collator = QCollator(QLocale());
    const QString left = sourceModel()->data(p_left, Qt::DisplayRole).toString().toLower();
    const QString right = sourceModel()->data(p_right, Qt::DisplayRole).toString().toLower();
    return m_collator.compare(left, right) < 0;
}
