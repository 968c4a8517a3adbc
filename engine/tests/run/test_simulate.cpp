// Whole runs through the library: the two random schemes, and the reported standard
// uncertainties against the spread of independent seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "io/run_conditions_file.h"
#include "run/prepare_run.h"
#include "run/simulate.h"
#include "scoring/statistics.h"

namespace drevik {
namespace {

TEST(SeededRun, DependsOnlyOnTheSeed) {
  const auto setup = prepare_run(default_run_conditions(200.0F));
  RunOptions options;
  options.seed = 11;
  const auto first = simulate(*setup, options);
  const auto again = simulate(*setup, options);
  options.seed = 12;
  const auto other = simulate(*setup, options);
  EXPECT_EQ(first->statistics.tally, again->statistics.tally);
  EXPECT_EQ(first->statistics.variance, again->statistics.variance);
  EXPECT_NE(first->statistics.tally, other->statistics.tally);
  EXPECT_EQ(first->histories, other->histories);
}

// Over many seeds, the spread of each summary quantity must match the uncertainty each
// run reports: their ratio within 0.7..1.4 (for 60 seeds the sampling error of a standard
// deviation is about 9 %).
TEST(SeededRun, ReportedUncertaintiesMatchTheSpreadOverSeeds) {
  constexpr int kSeeds = 60;
  const auto setup = prepare_run(default_run_conditions(1500.0F));
  struct Quantity {
    const char* name;
    ValueWithUncertainty CounterSummary::*member;
  };
  const Quantity quantities[] = {{"total", &CounterSummary::total},
                                 {"scatter/primary", &CounterSummary::scatter_to_primary},
                                 {"mean keV primary", &CounterSummary::mean_kev_primary},
                                 {"mean keV scatter", &CounterSummary::mean_kev_scatter},
                                 {"mean keV total", &CounterSummary::mean_kev_total},
                                 {"air kerma primary", &CounterSummary::air_kerma_primary},
                                 {"air kerma total", &CounterSummary::air_kerma_total},
                                 {"dose scatter", &CounterSummary::dose_scatter},
                                 {"dose total", &CounterSummary::dose_total},
                                 {"kerma S/P", &CounterSummary::kerma_scatter_to_primary}};
  constexpr int kQuantityCount = static_cast<int>(std::size(quantities));
  // values[depth][quantity][seed] and the reported variances.
  std::vector<double> values(kDepthCount * kQuantityCount * kSeeds);
  std::vector<double> reported(kDepthCount * kQuantityCount, 0.0);
  for (int seed = 0; seed < kSeeds; ++seed) {
    RunOptions options;
    options.seed = 5000 + static_cast<std::uint64_t>(seed);
    const auto result = simulate(*setup, options);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      const CounterSummary summary = summarise_counter(result->statistics, depth);
      for (int q = 0; q < kQuantityCount; ++q) {
        const ValueWithUncertainty& v = summary.*(quantities[q].member);
        const int at = (depth - 1) * kQuantityCount + q;
        values[static_cast<std::size_t>(at * kSeeds + seed)] = v.value;
        reported[static_cast<std::size_t>(at)] += v.sd * v.sd / kSeeds;
      }
    }
  }
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (int q = 0; q < kQuantityCount; ++q) {
      const int at = (depth - 1) * kQuantityCount + q;
      double mean = 0.0;
      for (int seed = 0; seed < kSeeds; ++seed) mean += values[static_cast<std::size_t>(at * kSeeds + seed)] / kSeeds;
      double spread = 0.0;
      for (int seed = 0; seed < kSeeds; ++seed) {
        const double d = values[static_cast<std::size_t>(at * kSeeds + seed)] - mean;
        spread += d * d / (kSeeds - 1);
      }
      const double ratio = std::sqrt(spread / reported[static_cast<std::size_t>(at)]);
      std::printf("depth index %d  %-17s mean %10.4f  observed sd %9.4f  reported sd %9.4f  ratio %.3f\n", depth,
                  quantities[q].name, mean, std::sqrt(spread), std::sqrt(reported[static_cast<std::size_t>(at)]),
                  ratio);
      EXPECT_GT(ratio, 0.7) << quantities[q].name << " at depth index " << depth;
      EXPECT_LT(ratio, 1.4) << quantities[q].name << " at depth index " << depth;
    }
  }
}

// The seeded scheme on two threads samples the same physics as the fixed sequence: the
// per-depth totals of the two agree within three combined standard uncertainties.
TEST(SeededRun, AgreesWithTheFixedSequence) {
  const auto setup = prepare_run(default_run_conditions(20000.0F));
  const auto fixed = simulate(*setup, RunOptions{});
  RunOptions options;
  options.seed = 3;
  options.threads = 2;
  const auto seeded = simulate(*setup, options);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const CounterSummary a = summarise_counter(fixed->statistics, depth);
    const CounterSummary b = summarise_counter(seeded->statistics, depth);
    for (const auto member : {&CounterSummary::primary, &CounterSummary::scatter, &CounterSummary::air_kerma_total,
                              &CounterSummary::dose_total}) {
      const ValueWithUncertainty& x = a.*member;
      const ValueWithUncertainty& y = b.*member;
      EXPECT_LT(std::fabs(x.value - y.value), 3.0 * std::hypot(x.sd, y.sd)) << "depth index " << depth;
    }
  }
}

// The expected-value estimator scores the same quantity as counting: every depth's
// primary and scatter totals agree within three combined standard uncertainties, the
// primaries carry no statistical uncertainty, and the result does not depend on threads.
TEST(ExpectedEstimator, AgreesWithCountingAndIsExactForPrimaries) {
  constexpr float kCountingFluence = 20000.0F;
  constexpr float kExpectedFluence = 4000.0F;
  const auto counting_setup = prepare_run(default_run_conditions(kCountingFluence));
  const auto setup = prepare_run(default_run_conditions(kExpectedFluence));
  RunOptions counting;
  counting.seed = 21;
  counting.threads = 2;
  const auto counted = simulate(*counting_setup, counting);
  RunOptions expected = counting;
  expected.seed = 22;
  expected.estimator = Estimator::expected;
  const auto scored = simulate(*setup, expected);
  const double scale = kCountingFluence / kExpectedFluence;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const CounterSummary a = summarise_counter(counted->statistics, depth);
    const CounterSummary b = summarise_counter(scored->statistics, depth);
    for (const auto member :
         {&CounterSummary::primary, &CounterSummary::scatter, &CounterSummary::air_kerma_primary,
          &CounterSummary::air_kerma_scatter, &CounterSummary::dose_primary, &CounterSummary::dose_scatter}) {
      const ValueWithUncertainty& x = a.*member;
      const ValueWithUncertainty& y = b.*member;
      EXPECT_LT(std::fabs(x.value - y.value * scale), 3.0 * std::hypot(x.sd, y.sd * scale)) << "depth index " << depth;
    }
    EXPECT_EQ(b.primary.sd, 0.0) << depth;
    EXPECT_EQ(b.dose_primary.sd, 0.0) << depth;
    // Far less noise in the scatter for the same number of histories.
    EXPECT_LT(b.scatter.sd / b.scatter.value / std::sqrt(scale), 0.4 * a.scatter.sd / a.scatter.value) << depth;
  }
  expected.threads = 1;
  const auto one_thread = simulate(*setup, expected);
  EXPECT_EQ(one_thread->statistics.tally, scored->statistics.tally);
  EXPECT_EQ(one_thread->statistics.variance, scored->statistics.variance);
}

// The expected-value estimator's kerma: over 16 seeds the spread of each depth's scatter air
// kerma, dose and kerma ratio matches the reported uncertainty (the median of the ratios within
// 0.85..1.15; a single ratio of 16 seeds scatters by about 18 %, so each is held to 0.55..1.6).
TEST(ExpectedEstimator, ReportedKermaUncertaintiesMatchTheSpreadOverSeeds) {
  constexpr int kSeeds = 16;
  const auto setup = prepare_run(default_run_conditions(300.0F));
  const std::array<ValueWithUncertainty CounterSummary::*, 4> members = {
      &CounterSummary::air_kerma_scatter, &CounterSummary::dose_scatter, &CounterSummary::dose_total,
      &CounterSummary::kerma_scatter_to_primary};
  std::vector<double> values(kDepthCount * members.size() * kSeeds);
  std::vector<double> reported(kDepthCount * members.size(), 0.0);
  for (int seed = 0; seed < kSeeds; ++seed) {
    RunOptions options;
    options.seed = 7100 + static_cast<std::uint64_t>(seed);
    options.estimator = Estimator::expected;
    const auto result = simulate(*setup, options);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      const CounterSummary summary = summarise_counter(result->statistics, depth);
      for (std::size_t q = 0; q < members.size(); ++q) {
        const std::size_t at = static_cast<std::size_t>(depth - 1) * members.size() + q;
        values[at * kSeeds + static_cast<std::size_t>(seed)] = (summary.*members[q]).value;
        reported[at] += std::pow((summary.*members[q]).sd, 2) / kSeeds;
      }
    }
  }
  std::vector<double> ratios;
  for (std::size_t at = 0; at < reported.size(); ++at) {
    double mean = 0.0;
    for (int seed = 0; seed < kSeeds; ++seed) mean += values[at * kSeeds + static_cast<std::size_t>(seed)] / kSeeds;
    double spread = 0.0;
    for (int seed = 0; seed < kSeeds; ++seed)
      spread += std::pow(values[at * kSeeds + static_cast<std::size_t>(seed)] - mean, 2) / (kSeeds - 1);
    ratios.push_back(std::sqrt(spread / reported[at]));
    EXPECT_GT(ratios.back(), 0.55) << at;
    EXPECT_LT(ratios.back(), 1.6) << at;
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = 0.5 * (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]);
  std::printf("expected estimator, 16 seeds: observed / reported sd, median %.3f (%.3f..%.3f)\n", median,
              ratios.front(), ratios.back());
  EXPECT_GT(median, 0.85);
  EXPECT_LT(median, 1.15);
}

}  // namespace
}  // namespace drevik
