#include "platform/XServer.h"

#include <QGuiApplication>

namespace velquine {

xcb_connection_t* XServer::connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace velquine
