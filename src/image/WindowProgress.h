#pragma once
// The progress of an analysis pass shown in a progress window. The pass may offer its
// progress as often as it likes: the window is updated, and Esc looked for, about every
// 25 ms, so that reporting costs the pass next to nothing.
#include "analysis/AnalysisProgress.h"

class CProgressWnd;

// false from the callback once Esc was pressed; with `reportCancel` the window has then
// shown kMsgCancelled.
AnalysisProgress WindowProgress(CProgressWnd& window, bool reportCancel);
