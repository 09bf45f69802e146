// platform/desktop/DesktopNotify.cpp — org.freedesktop.Notifications.Notify on the session bus.
#include "platform/desktop/DesktopNotify.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

bool SendDesktopNotification(const std::string& AppName, const std::string& Title, const std::string& Body) {
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected()) return false;
  QDBusMessage Call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Bodies may carry markup on some servers: the body is escaped so a subject shows as written.
  Call << QString::fromStdString(AppName) << 0u << QStringLiteral("mail-unread")
       << QString::fromStdString(Title) << QString::fromStdString(Body).toHtmlEscaped()
       << QStringList() << QVariantMap() << -1;
  // Sent without waiting for the reply: the interface thread never waits on another process.
  return Bus.send(Call);
}
