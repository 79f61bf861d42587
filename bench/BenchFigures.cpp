/*
 * Turns timing samples into summary figures and prints each figure as one line, beside a reference
 * and a goal. summarise sorts its own copy of the samples and reads percentiles by nearest rank.
 * printLine and printValue format values with number and ratios with ratio. environmentCount reads
 * a positive count from an environment variable.
 */
#include "bench/BenchFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>

namespace
{
std::string number (double value)
{
    char text[32];
    // Precision falls as the value grows: 0.1234 prints 0.123, 12.34 prints 12.3, and 123.4 prints
    // 123.
    std::snprintf (text, sizeof (text), value >= 100.0 ? "%.0f" : value >= 10.0 ? "%.1f" : "%.3f", value);
    return text;
}

std::string ratio (double value, double reference)
{
    // A reference of zero or less prints - instead of a quotient.
    return reference > 0.0 ? number (value / reference) + "x" : std::string ("-");
}
} // namespace

// Taken by value, so sorting leaves the caller's vector untouched.
BenchFigures::Summary BenchFigures::summarise (std::vector<double> samples)
{
    Summary s;
    s.count = samples.size();

    // With no samples only count is set, to 0; every other figure stays as Summary
    // default-constructs it.
    if (samples.empty())
        return s;

    std::sort (samples.begin(), samples.end());
    const auto rank = [&] (double fraction)
    {
        // Nearest rank, ceil(fraction * n) - 1, clamped to the vector. For 10 samples the median
        // is index 4, and p95 and p99 are both index 9, the largest.
        const auto index = (long) std::ceil (fraction * (double) samples.size()) - 1;
        return samples[(size_t) std::clamp (index, 0L, (long) samples.size() - 1)];
    };

    s.median = rank (0.5);
    s.p95 = rank (0.95);
    s.p99 = rank (0.99);
    s.max = samples.back();
    s.mean = std::accumulate (samples.begin(), samples.end(), 0.0) / (double) samples.size();
    return s;
}

void BenchFigures::printLine (const std::string& name, const Summary& figures, const std::string& unit,
    const std::string& referenceName, const Summary& reference, const std::string& goal, bool met)
{
    // With no samples the goal reads "not measured", whatever met says.
    std::cout << "  " << name << ": n=" << figures.count << " median=" << number (figures.median)
              << " p99=" << number (figures.p99) << " " << unit << " | " << referenceName
              << ": median=" << number (reference.median) << " p99=" << number (reference.p99) << " " << unit
              << " | ratio median " << ratio (figures.median, reference.median) << " p99 "
              << ratio (figures.p99, reference.p99) << " | goal " << goal << ": "
              << (figures.count == 0 ? "not measured"
                         : met       ? "met"
                                     : "MISSED")
              << std::endl;
}

void BenchFigures::printValue (const std::string& name, double value, const std::string& unit,
    const std::string& referenceName, double reference, const std::string& goal, bool met)
{
    std::cout << "  " << name << ": " << number (value) << " " << unit << " | " << referenceName << ": "
              << number (reference) << " " << unit << " | ratio " << ratio (value, reference) << " | goal " << goal
              << ": " << (met ? "met" : "MISSED") << std::endl;
}

int BenchFigures::environmentCount (const char* name, int fallback)
{
    const auto* text = std::getenv (name);
    // atoi gives 0 for text that is not a number, so an unset, zero, negative or unreadable value
    // gives fallback.
    const auto value = text != nullptr ? std::atoi (text) : 0;
    return value > 0 ? value : fallback;
}
