#pragma once
// Progress shown at most once per interval, as in the running program, for one test; the
// other tests see every report.
#include "core/ProgressThrottle.h"

class ThrottleScope {
public:
    explicit ThrottleScope(int ms = 30) { ProgressThrottle::SetInterval(ms); }
    ~ThrottleScope() { ProgressThrottle::SetInterval(0); }
    ThrottleScope(const ThrottleScope&) = delete;
    ThrottleScope& operator=(const ThrottleScope&) = delete;
};
