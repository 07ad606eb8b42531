/*
 * Turns a progress window, which must outlive the result, into a throttled callback.
 */
#include "WindowProgress.h"

#include "framework/ProgressWnd.h"

#include <QElapsedTimer>
#include <memory>

namespace {
constexpr int kIntervalMs = 25;
} // namespace

AnalysisProgress WindowProgress(CProgressWnd& window, bool reportCancel)
{
    // Copies of the callback share one clock.
    auto clock = std::make_shared<QElapsedTimer>();
    return [&window, reportCancel, clock](int position, int range, const QString& text) {
        // A clock not yet started is invalid, so the first call gets through.
        if (clock->isValid() && clock->elapsed() < kIntervalMs)
            return true;
        clock->start();
        return !window.SetProgress(position, range, text, reportCancel);
    };
}
