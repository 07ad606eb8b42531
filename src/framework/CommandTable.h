#pragma once
#include "CommandIds.h"

#include <vector>

// The program's menus, accelerators and toolbar button lists as data.
namespace CommandTable {

// One line of the main menu: `level` 0 is a title of the menu bar, deeper levels belong to
// the nearest popup above them. `id` 0 opens a popup, kSeparator draws a line.
struct MenuItem {
    int level;
    int id;
    const char* text;
    const char* keys; // shortcut in QKeySequence's portable form, or nullptr
};
constexpr int kSeparator = -1;

const std::vector<MenuItem>& MainMenu();

struct Accelerator {
    int id;
    const char* keys;
};
// Shortcuts besides those of the menu items.
const std::vector<Accelerator>& ExtraAccelerators();

// The toolbars, in the order of the View > Toolbars menu. An id is also the string of the
// bar's name, but for the Standard bar's.
enum ToolbarId : int {
    kAnnotationBar = 171,
    kImageProcessingBar = 138,
    kMacroBar = 139,
    kMeasurementBar = 173,
    kRecordingBar = 136,
    kStandardBar = 128,
    kUserBar = 172,
};

struct ToolbarInfo {
    int barId;
    int nameId;       // string of the bar's name (caption and settings key)
    int defaultCount; // 0: every button
    int toggleId;     // View > Toolbars command
    int customizeId;  // Tools > Customize Toolbar command
    std::vector<int> buttons; // 0 is a separator
};
// In the order the bars are created and docked.
const std::vector<ToolbarInfo>& Toolbars();

// Every command id of the menus, accelerators and toolbars, once each.
std::vector<int> AllCommandIds();

} // namespace CommandTable
