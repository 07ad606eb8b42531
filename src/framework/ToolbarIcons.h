#pragma once
#include <QIcon>
#include <QString>

namespace ToolbarIcons {
// The icon of a command: the desktop theme's where it names the same action, else ours.
QIcon IconFor(int id);
// Ours, drawn in one line style as an SVG of res/icons (also the fallback of every theme
// icon); null for a command without one.
QIcon OwnIcon(int id);
// The resource path of ours, or empty.
QString OwnIconPath(int id);
// The theme's name for the command, or empty where the desktop names no such action.
QString ThemeName(int id);
// The program's own icon, for its windows.
QIcon ProgramIcon();
// Lets theme lookups fall back on a theme installed with the system.
void InstallFallbackTheme();
} // namespace ToolbarIcons
