#pragma once
// How often a long operation on the user-interface thread shows its progress and lets
// events through: at most once per interval. Loops ask for every position they could
// report, so the question reads a coarse clock and nothing else; a report that is not due
// only keeps its position.
#include <cstdint>
#include <ctime>

namespace ProgressThrottle {

// Milliseconds on the system's coarse monotonic clock (a few milliseconds of resolution,
// a few nanoseconds to read).
inline std::int64_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace detail {
inline std::int64_t g_next = 0;
inline int g_interval = 30;
} // namespace detail

// True once the interval since the last shown report has passed.
inline bool Due() { return NowMs() >= detail::g_next; }
// A report was shown and events were let through now.
inline void Shown() { detail::g_next = NowMs() + detail::g_interval; }
// The next question is answered true whatever the time.
inline void MakeDue() { detail::g_next = 0; }

inline int Interval() { return detail::g_interval; }
// Tests that follow every report set 0; everything else keeps the default of 30.
inline void SetInterval(int ms)
{
    detail::g_interval = ms > 0 ? ms : 0;
    MakeDue();
}

} // namespace ProgressThrottle
