/*
 * Maps the errno values behind the most common file failures to short translated reasons; any
 * other value, zero included, falls through to the system's own text unchanged.
 */
#include "storage/SystemErrorText.h"

#include <QCoreApplication>

#include <cerrno>

namespace SystemErrorText {

QString forUser(int p_systemError, const QString& p_systemText)
{
    switch (p_systemError) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return QCoreApplication::translate("SystemError", "the disk is full");
    case EACCES:
    case EPERM:
    case EROFS:
        return QCoreApplication::translate("SystemError", "access refused");
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("SystemError", "the folder does not exist");
    default:
        return p_systemText;
    }
}

} // namespace SystemErrorText
