// AND, OR and XOR of two 8000 x 8000 one-bit planes against memcpy of the same bytes.
#include "kit/Kit.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times KitCombineBitmap on two one-bit planes for three combine codes, with std::memcpy over the
// same number of bytes as the yardstick. Both benchmarks fill their planes from the same two seeds
// and report bytes per second, so the rates compare directly.
constexpr int kSide = 8000;

KitBitmap plane(int seed)
{
    KitBitmap b;
    KitCreateBitmap(&b, 1, kSide, kSide, 1);
    for (std::size_t i = 0; i < b.data.size(); ++i)
        b.data[i] = std::uint8_t(i * 2654435761u >> (seed + 8));
    return b;
}

void BM_KitCombinePlanes(benchmark::State& state)
{
    // Static, so the planes are filled once, outside the timed loop, and carry over from one
    // combine code to the next.
    static KitBitmap a = plane(1), b = plane(3);
    const int code = int(state.range(0));
    for (auto _ : state) {
        KitCombineBitmap(&a, 0, 0, kSide, kSide, &b, 0, 0, code);
        benchmark::DoNotOptimize(a.data.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(a.data.size()));
}

void BM_MemcpyPlane(benchmark::State& state)
{
    static KitBitmap a = plane(1), b = plane(3);
    for (auto _ : state) {
        std::memcpy(a.data.data(), b.data.data(), a.data.size());
        benchmark::DoNotOptimize(a.data.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(a.data.size()));
}

} // namespace

BENCHMARK(BM_KitCombinePlanes)->Arg(kit::CombineAnd)->Arg(kit::CombineOr)->Arg(kit::CombineXor)->ArgName("code")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPlane)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
