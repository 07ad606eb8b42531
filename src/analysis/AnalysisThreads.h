#pragma once
// The threads of the long passes over planes and objects. Work is cut into parts whose
// results are put together in a fixed order, so every number comes out the same however
// many threads run; only the thread that called shows progress and so sees Esc.
#include <functional>

// 0: one thread per processor (the default); 1: the caller's thread alone.
void SetAnalysisThreads(int threads);
// How many threads a pass may use now (at least 1).
int AnalysisThreads();

// How many parts of at least `minimum` items each `count` items make, at most one per
// thread.
int PartsOf(long long count, long long minimum);

// work(0) .. work(threads - 1) at once, work(0) on the calling thread; a thread that
// cannot be had leaves its share to the calling thread, after its own.
void RunOnThreads(int threads, const std::function<void(int thread)>& work);

// work(part, first, last) for `parts` parts of [0, count), in order of their items;
// part 0 runs on the calling thread, the others on threads of their own.
void RunInParts(int count, int parts, const std::function<void(int part, int first, int last)>& work);
