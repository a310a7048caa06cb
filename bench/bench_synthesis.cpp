// Synthesis against its floor: the same number of Gaussian deviates drawn
// from the random source alone, timed in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>

#include "terrain/terrain.h"

static double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Deviates one synthesis draws: every lattice vertex but the four corners,
// plus one per lattice vertex for the mountain's shaping.
static int deviatesFor(int level, int mountain)
{
    int n = (1 << level) + 1;
    return n * n - 4 + (mountain ? n * n : 0);
}

static void BM_Synthesis(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    const int mountain = static_cast<int>(state.range(1));
    const int deviates = deviatesFor(level, mountain);
    seedRandom(12345);
    double synthesis = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        generateTerrainWith(level, 0.6f, mountain);
        benchmark::DoNotOptimize(heightGrid);
        auto t1 = std::chrono::steady_clock::now();
        double sum = 0;
        for (int k = 0; k < deviates; k++)
            sum += gaussianRandom(0.0f, 0.3f);
        benchmark::DoNotOptimize(sum);
        auto t2 = std::chrono::steady_clock::now();
        synthesis += seconds(t1 - t0);
        floor += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["deviates"] = deviates;
    state.counters["floor_us"] = benchmark::Counter(floor * 1e6 / state.iterations());
    state.counters["vs_floor"] = synthesis / floor;
}
BENCHMARK(BM_Synthesis)
    ->ArgNames({"level", "mountain"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
