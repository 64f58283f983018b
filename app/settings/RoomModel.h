#pragma once

#include <QStringListModel>

// The saved room names, in the order they were added; always equal to the settings key
// General/Rooms. QML delegates see a name as "display" (or "modelData").
class RoomModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit RoomModel(const QStringList& p_rooms, QObject* p_parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
};
