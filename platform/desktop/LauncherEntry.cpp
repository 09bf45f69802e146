// platform/desktop/LauncherEntry.cpp — the launcher-entry Update signal on the session bus.
#include "platform/desktop/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

// The object path names the entry; docks match the signal by the application URI it carries.
QString EntryPath(const std::string& DesktopId) {
  QString Id;
  for (char C : DesktopId) Id += std::isalnum(static_cast<unsigned char>(C)) ? QChar(C) : QChar('_');
  return QStringLiteral("/com/canonical/unity/launcherentry/") + Id;
}

}  // namespace

bool SendLauncherCount(const std::string& DesktopId, int64_t Count, bool Visible) {
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected()) return false;
  QDBusMessage Signal =
      QDBusMessage::createSignal(EntryPath(DesktopId), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"));
  QVariantMap Props;
  Props.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(Count));
  Props.insert(QStringLiteral("count-visible"), Visible);
  Signal << QStringLiteral("application://") + QString::fromStdString(DesktopId) << Props;
  return Bus.send(Signal);
}
