/*
 * Keeps the hooks in one function-local static, built on first use, and answers false or does
 * nothing for a hook that is not set.
 */
#include "MacroState.h"

namespace MacroState {
namespace {
Hooks& hooks()
{
    static Hooks h;
    return h;
}
} // namespace

void SetHooks(Hooks h) { hooks() = std::move(h); }
const Hooks& GetHooks() { return hooks(); }

bool IsMacroRunning() { return hooks().isRunning && hooks().isRunning(); }
bool IsMacroPaused() { return hooks().isPaused && hooks().isPaused(); }
bool IsRecording() { return hooks().isRecording && hooks().isRecording(); }

void EndAllMacros()
{
    if (hooks().endAll)
        hooks().endAll();
}
} // namespace MacroState
