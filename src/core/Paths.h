#pragma once
#include <QString>

namespace Paths {
// The folder that stands in for the Windows directory: the maker's folder under the
// user's configuration location. Holds the error log and "pellor.ini". Ends in "/".
QString LegacyWindowsDir();
// Read-only data installed with the program (share/tesk beside the executable's
// folder, or the executable's folder itself in a build tree). Ends in "/".
QString ProgramDataDir();
// Where files that the program writes for the user live (default image, macro and
// worksheet folders, last threshold files). Ends in "/".
QString UserDataDir();
} // namespace Paths
