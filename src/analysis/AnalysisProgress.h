#pragma once
#include "core/ProgressThrottle.h"

#include <QString>
#include <functional>

// Progress of a long pass: position within range and the text to show. It returns false
// when the user asked to cancel; passes that cannot be cancelled ignore the answer.
using AnalysisProgress = std::function<bool(int position, int range, const QString& text)>;

// Passes offer every position the design gives them; the callback hears of those that
// come when a report is due (ProgressThrottle), and `text()` is made only for them.
// False when the callback asked to cancel.
template <class MakeText>
bool OfferProgress(const AnalysisProgress& progress, int position, int range, MakeText&& text)
{
    if (!progress || !ProgressThrottle::Due())
        return true;
    return progress(position, range, text());
}
