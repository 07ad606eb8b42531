#pragma once
#include <QIcon>

namespace ToolbarIcons {
// The icon of a command: the desktop theme's where one fits, else one drawn here.
QIcon IconFor(int id);
// Our own drawing, 16 by 15 pixels (also the fallback of every theme icon).
QIcon DrawnIcon(int id);
// The program's own icon, for its windows.
QIcon ProgramIcon();
// Lets theme lookups fall back on a theme installed with the system.
void InstallFallbackTheme();
} // namespace ToolbarIcons
