#pragma once
#include <functional>

// One program-wide answer to "is a macro running, paused, being recorded", fed by the
// macro and recorder code once they exist, and read by error reporting and the frame.
namespace MacroState {

struct Hooks {
    std::function<bool()> isRunning;   // any macro running (paused counts as running)
    std::function<bool()> isPaused;
    std::function<bool()> isRecording;
    std::function<void()> endAll;      // halts every running macro
};

void SetHooks(Hooks hooks);
const Hooks& GetHooks();

bool IsMacroRunning();
bool IsMacroPaused();
bool IsRecording();
void EndAllMacros();

} // namespace MacroState
