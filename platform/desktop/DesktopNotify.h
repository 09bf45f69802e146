// platform/desktop/DesktopNotify.h — a desktop notification through the freedesktop notification
// service on the session bus (org.freedesktop.Notifications), for desktops without a tray.
#pragma once
#include <string>

// Shows Title and Body (plain text) as an information notice of AppName. False when there is no
// session bus or no notification service answers.
bool SendDesktopNotification(const std::string& AppName, const std::string& Title, const std::string& Body);
