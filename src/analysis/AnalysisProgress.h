#pragma once
#include <QString>
#include <functional>

// Progress of a long pass: position within range and the text to show. It returns false
// when the user asked to cancel; passes that cannot be cancelled ignore the answer.
using AnalysisProgress = std::function<bool(int position, int range, const QString& text)>;
