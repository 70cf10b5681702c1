#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <vector>

// What every benchmark here does alike: its figures are medians of samples, each taken with the
// contenders side by side, in turns of going first, and never fewer samples than a median needs.
namespace bench
{
constexpr std::size_t kFewestSamples = 5;

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// One sample for each iteration of the benchmark, and more after them until there are enough for
// a median. sample returns the seconds to report for its iteration when the benchmark is timed
// by hand.
template <class Sample> void TakeSamples(benchmark::State& state, Sample&& sample)
{
    std::size_t taken = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(sample());
        ++taken;
    }
    for (; taken < kFewestSamples; ++taken)
        sample();
}

// Runs a and b, a first in even rounds and b first in odd ones, so that neither always finds
// the caches and the allocator as the other left them.
template <class A, class B> void InTurn(std::size_t round, A&& a, B&& b)
{
    if (round % 2 == 0)
    {
        a();
        b();
    }
    else
    {
        b();
        a();
    }
}
} // namespace bench
