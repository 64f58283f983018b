#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

// The rooms as the interface shows them: sorted by the collation of the default locale, ignoring
// case, and filtered by a fixed, case-insensitive text. Sorting and filtering are not dynamic:
// the order changes only when sort() is called.
class FilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FilterProxyModel(QObject* p_parent = nullptr);

    // Applies the filter again, to rows whose text changed since they were filtered.
    void refilter();

protected:
    bool lessThan(const QModelIndex& p_left, const QModelIndex& p_right) const override;

private:
    // Follows the default locale, which the program sets after the store is built.
    mutable QCollator m_collator;
};
