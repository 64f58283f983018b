/*
 * Exposes the room name list to QML, with the display role named "display".
 */
#include "settings/RoomModel.h"

RoomModel::RoomModel(const QStringList& p_rooms, QObject* p_parent) : QStringListModel(p_rooms, p_parent) {}

QHash<int, QByteArray> RoomModel::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("display")}};
}
