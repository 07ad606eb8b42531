/*
 * Splits a range of items into contiguous parts and runs them on new threads and the caller's own,
 * returning once they have finished. The setting in g_threads caps the part count that PartsOf
 * gives. RunInParts turns such a count into bounds and leaves the threads to RunOnThreads.
 */
#include "AnalysisThreads.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace {
int g_threads = 0;
}

void SetAnalysisThreads(int threads) { g_threads = std::max(threads, 0); }

int AnalysisThreads()
{
    if (g_threads > 0)
        return g_threads;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int PartsOf(long long count, long long minimum)
{
    if (count <= 0)
        return 1;
    const long long parts = count / std::max(minimum, 1LL);
    return int(std::clamp(parts, 1LL, (long long)AnalysisThreads()));
}

void RunOnThreads(int threads, const std::function<void(int thread)>& work)
{
    std::vector<std::thread> others;
    try {
        others.reserve(std::size_t(std::max(threads - 1, 0)));
        for (int t = 1; t < threads; ++t)
            others.emplace_back(work, t);
    } catch (const std::exception&) {
        // Shares that got no thread run here.
    }
    work(0);
    for (int t = 1 + int(others.size()); t < threads; ++t)
        work(t);
    for (std::thread& t : others)
        t.join();
}

void RunInParts(int count, int parts, const std::function<void(int part, int first, int last)>& work)
{
    parts = std::clamp(parts, 1, std::max(count, 1));
    // Neighbours share a bound, so no item is lost or done twice: 10 items in 3 parts give 0, 3,
    // 6, 10. The product is taken in long long because it may exceed an int.
    const auto bound = [&](int part) { return int((long long)count * part / parts); };
    RunOnThreads(parts, [&](int part) { work(part, bound(part), bound(part + 1)); });
}
