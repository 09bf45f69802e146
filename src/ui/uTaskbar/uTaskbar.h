// uTaskbar.h — the unread count on the desktop's launcher entry and on the tray icon.
#pragma once
#include <QIcon>
#include <QImage>
#include <QString>
#include <cstdint>

class QSystemTrayIcon;

constexpr int BADGE_R = 229, BADGE_G = 57, BADGE_B = 53;  // the disc; the count is white

// The desktop entry the launcher count belongs to ("application://" + this).
constexpr const char* LauncherDesktopId = "tovanmail.desktop";

// Shows Count unread messages: the launcher entry's count (docks, KDE and GNOME extensions), and a
// badge and the count in the tooltip of the tray icon given to SetTaskbarTray. Count <= 0 removes both. Without a session bus
// or a tray nothing happens.
void SetTaskbarUnread(int32_t Count);
// The tray icon that carries the badge and the icon it shows without one (not owned; nullptr to stop).
void SetTaskbarTray(QSystemTrayIcon* Tray, const QIcon& BaseIcon);
// The decimal count below 100, else "99+".
QString BadgeText(int32_t Count);
// "7 ongelezen" in the interface language; empty for Count <= 0.
QString BadgeDescription(int32_t Count);
// The tray icon's tooltip: the program's name, with the unread count when there is one.
QString TrayToolTip(int32_t Count);
// A red disc with the count in white, Size x Size pixels (the small-icon size when Size <= 0).
QImage MakeBadgeImage(int32_t Count, int Size = 0);
QIcon MakeBadgeIcon(int32_t Count);
// BaseIcon with the badge over its lower right part, as the tray shows it.
QIcon BadgedIcon(const QIcon& BaseIcon, int32_t Count);
