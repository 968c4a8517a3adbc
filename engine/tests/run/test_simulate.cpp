// Whole runs through the library: the two random schemes, the reported standard
// uncertainties against the spread of independent seeds, and counters placed anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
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
    // Every total is its primaries and its scatter; the primaries being exact, its variance is
    // the scatter's.
    const auto& tally = scored->statistics.tally;
    const auto& variance = scored->statistics.variance;
    for (int bin = 1; bin <= setup->bin_count; ++bin) {
      const auto cell = [&](int kind) {
        return static_cast<std::size_t>(scored->statistics.layout.counter_cell(depth, kind, bin));
      };
      EXPECT_NEAR(tally[cell(kTotal)], tally[cell(kPrimary)] + tally[cell(kScatter)], 1e-9 * tally[cell(kTotal)]);
      EXPECT_EQ(variance[cell(kTotal)], variance[cell(kScatter)]) << depth << " " << bin;
    }
    for (int m = 0; m < kKermaMaterialCount; ++m) {
      const auto cell = [&](int kind) {
        return static_cast<std::size_t>(scored->statistics.layout.kerma_cell(depth, m, kind));
      };
      EXPECT_NEAR(tally[cell(kTotal)], tally[cell(kPrimary)] + tally[cell(kScatter)], 1e-9 * tally[cell(kTotal)]);
      EXPECT_EQ(variance[cell(kTotal)], variance[cell(kScatter)]) << depth << " " << m;
      EXPECT_GT(variance[cell(kScatter)], 0.0) << depth << " " << m;
    }
  }
  expected.threads = 1;
  const auto one_thread = simulate(*setup, expected);
  EXPECT_EQ(one_thread->statistics.tally, scored->statistics.tally);
  EXPECT_EQ(one_thread->statistics.variance, scored->statistics.variance);
}

// A run looks at the stop flag between stretches of a bin's or a block's histories; cutting
// them into stretches of 7 histories draws the same numbers as running each whole, for both
// random schemes and both estimators.
TEST(StopFlag, StretchesBetweenItsChecksDrawTheSameNumbers) {
  const auto setup = prepare_run(default_run_conditions(300.0F));
  for (const auto& [estimator, seed] : {std::pair{Estimator::counting, std::optional<std::uint64_t>()},
                                        std::pair{Estimator::expected, std::optional<std::uint64_t>()},
                                        std::pair{Estimator::counting, std::optional<std::uint64_t>(8)},
                                        std::pair{Estimator::expected, std::optional<std::uint64_t>(8)}}) {
    RunOptions whole;
    whole.estimator = estimator;
    whole.seed = seed;
    whole.threads = 2;
    whole.stop_check_histories = setup->total_histories;
    RunOptions cut = whole;
    cut.stop_check_histories = 7;
    const std::atomic<bool> never{false};
    cut.stop = &never;
    const auto a = simulate(*setup, whole);
    const auto b = simulate(*setup, cut);
    EXPECT_EQ(a->statistics.tally, b->statistics.tally);
    EXPECT_EQ(a->statistics.variance, b->statistics.variance);
  }
}

// A stop flag set during the run (here by the progress callback from the tenth source bin
// on) ends it with RunStopped long before its end, for both random schemes; one set before
// the run stops it before the first history.
TEST(StopFlag, EndsTheRunWithRunStopped) {
  const auto setup = prepare_run(default_run_conditions(300.0F));
  for (const std::optional<std::uint64_t> seed : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(4)}) {
    std::atomic<bool> stop{false};
    RunOptions options;
    options.seed = seed;
    options.threads = 2;
    options.stop = &stop;
    int last_bin = 0;
    auto progress = [&](const RunProgress& p) {
      last_bin = p.bin;
      if (last_bin >= 10) stop = true;
    };
    EXPECT_THROW(simulate(*setup, options, progress), RunStopped);
    EXPECT_LT(last_bin, setup->bin_count / 2) << "seeded " << seed.has_value();
    std::int64_t done = 0;
    EXPECT_THROW(simulate(*setup, options, [&done](const RunProgress& p) { done = p.histories_done; }), RunStopped);
    EXPECT_EQ(done, 0);
  }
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

// ---- Counters besides the six ------------------------------------------------------------

void expect_same_cells(const RunStatistics& a, int counter_a, const RunStatistics& b, int counter_b) {
  for (int kind = kPrimary; kind <= kTotal; ++kind) {
    for (int bin = 1; bin <= a.layout.bin_count(); ++bin) {
      const auto x = static_cast<std::size_t>(a.layout.counter_cell(counter_a, kind, bin));
      const auto y = static_cast<std::size_t>(b.layout.counter_cell(counter_b, kind, bin));
      ASSERT_EQ(a.tally[x], b.tally[y]) << "counters " << counter_a << ", " << counter_b << " kind " << kind << " bin "
                                        << bin;
      ASSERT_EQ(a.variance[x], b.variance[y]);
    }
    for (int material = 0; material < kKermaMaterialCount; ++material) {
      const auto x = static_cast<std::size_t>(a.layout.kerma_cell(counter_a, material, kind));
      const auto y = static_cast<std::size_t>(b.layout.kerma_cell(counter_b, material, kind));
      ASSERT_EQ(a.tally[x], b.tally[y]);
      ASSERT_EQ(a.variance[x], b.variance[y]);
    }
  }
  ASSERT_EQ(a.moment_total[static_cast<std::size_t>(counter_a)], b.moment_total[static_cast<std::size_t>(counter_b)]);
  ASSERT_EQ(a.moment_covariance[static_cast<std::size_t>(counter_a)],
            b.moment_covariance[static_cast<std::size_t>(counter_b)]);
}

void expect_within_three_sd(const char* what, const ValueWithUncertainty& a, const ValueWithUncertainty& b,
                            double b_scale = 1.0) {
  const double sd = std::hypot(a.sd, b.sd * b_scale);
  std::printf("%s: %.6g +- %.3g and %.6g +- %.3g (%.2f sd)\n", what, a.value, a.sd, b.value * b_scale, b.sd * b_scale,
              sd > 0.0 ? (b.value * b_scale - a.value) / sd : 0.0);
  EXPECT_LE(std::fabs(a.value - b.value * b_scale), 3.0 * sd) << what;
}

// A counter placed where the 10 cm depth counter is counts exactly what it counts, and adding
// counters leaves the six as they were, with either estimator; the expected-value estimator's
// extra counter has the same exact primaries and scatter within its uncertainty.
TEST(Counters, AnExtraCounterAtADepthCountersPlaceScoresAsIt) {
  constexpr int kTenCm = 4;
  ASSERT_EQ(common::kDepthsCm[kTenCm - 1], 10);
  const CounterList extra = {{"ten", 0.0, 0.0, 10.0, 0.5}, {"off", 3.0, 1.0, 7.0, 0.8}};
  for (const Estimator estimator : {Estimator::counting, Estimator::expected}) {
    const float fluence = estimator == Estimator::counting ? 3000.0F : 200.0F;
    const auto plain = prepare_run(default_run_conditions(fluence));
    const auto with_extra = prepare_run(default_run_conditions(fluence), {}, extra);
    RunOptions options;
    options.seed = 8;
    options.threads = 2;
    options.estimator = estimator;
    const auto a = simulate(*plain, options);
    const auto b = simulate(*with_extra, options);
    for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
      ASSERT_EQ(a->statistics.tally[static_cast<std::size_t>(bin)], b->statistics.tally[static_cast<std::size_t>(bin)]);
    }
    for (int depth = 1; depth <= kDepthCount; ++depth) expect_same_cells(a->statistics, depth, b->statistics, depth);
    EXPECT_EQ(a->tallies.counter_tally, b->tallies.counter_tally);
    EXPECT_EQ(b->extra_counters.size(), 2U);
    const CounterSummary depth_counter = summarise_counter(b->statistics, kTenCm);
    const CounterSummary placed = summarise_counter(b->statistics, kDepthCount + 1);
    if (estimator == Estimator::counting) {
      expect_same_cells(b->statistics, kTenCm, b->statistics, kDepthCount + 1);
    } else {
      EXPECT_EQ(placed.primary.value, depth_counter.primary.value);
      EXPECT_EQ(placed.dose_primary.value, depth_counter.dose_primary.value);
      expect_within_three_sd("expected estimator, scatter at the 10 cm place", depth_counter.scatter, placed.scatter);
      expect_within_three_sd("expected estimator, dose at the 10 cm place", depth_counter.dose_total,
                             placed.dose_total);
    }
  }
}

// Counters mirrored about the axis agree; a counter far outside the beam sees no primary at
// all, with either estimator, but scatter.
TEST(Counters, MirroredCountersAgreeAndACounterOutsideTheBeamSeesOnlyScatter) {
  const CounterList extra = {{"x3", 3.0, 0.0, 10.0, 0.5}, {"y3", 0.0, 3.0, 10.0, 0.5}, {"y20", 0.0, 20.0, 10.0, 0.5}};
  for (const Estimator estimator : {Estimator::counting, Estimator::expected}) {
    const auto setup =
        prepare_run(default_run_conditions(estimator == Estimator::counting ? 6000.0F : 300.0F), {}, extra);
    RunOptions options;
    options.seed = 31;
    options.threads = 2;
    options.estimator = estimator;
    const auto result = simulate(*setup, options);
    const CounterSummary x3 = summarise_counter(result->statistics, kDepthCount + 1);
    const CounterSummary y3 = summarise_counter(result->statistics, kDepthCount + 2);
    const CounterSummary y20 = summarise_counter(result->statistics, kDepthCount + 3);
    expect_within_three_sd("(3, 0, 10) and (0, 3, 10), total", x3.total, y3.total);
    expect_within_three_sd("(3, 0, 10) and (0, 3, 10), dose", x3.dose_total, y3.dose_total);
    EXPECT_EQ(y20.primary.value, 0.0);
    EXPECT_EQ(y20.dose_primary.value, 0.0);
    EXPECT_GT(y20.scatter.value, 0.0);
    EXPECT_GT(y20.dose_scatter.value, 0.0);
  }
}

// Both estimators agree on counters off the axis, across the field's edge, outside the field,
// less than their radius below the surface and centred on the back face.
TEST(Counters, TheExpectedEstimatorAgreesWithCountingAnywhere) {
  const CounterList extra = {{"off", 2.0, 1.0, 5.0, 0.5},
                             {"edge", 5.2, 0.0, 8.0, 1.0},
                             {"outside", 8.0, 0.0, 3.0, 1.5},
                             {"shallow", 1.0, 0.0, 0.3, 0.6},
                             {"back", 0.0, 0.0, 30.0, 2.0}};
  constexpr float kCountingFluence = 12000.0F;
  constexpr float kExpectedFluence = 1000.0F;
  const auto counting_setup = prepare_run(default_run_conditions(kCountingFluence), {}, extra);
  const auto expected_setup = prepare_run(default_run_conditions(kExpectedFluence), {}, extra);
  RunOptions options;
  options.seed = 12;
  options.threads = 2;
  const auto counted = simulate(*counting_setup, options);
  options.estimator = Estimator::expected;
  const auto scored = simulate(*expected_setup, options);
  for (std::size_t i = 0; i < extra.size(); ++i) {
    const int counter = kDepthCount + 1 + static_cast<int>(i);
    const CounterSummary a = summarise_counter(counted->statistics, counter);
    const CounterSummary b = summarise_counter(scored->statistics, counter);
    const double scale = kCountingFluence / kExpectedFluence;
    for (const auto& [what, member] :
         {std::pair{"primary", &CounterSummary::primary}, std::pair{"scatter", &CounterSummary::scatter},
          std::pair{"dose", &CounterSummary::dose_total}}) {
      expect_within_three_sd((extra[i].name + ", " + what).c_str(), a.*member, b.*member, scale);
    }
  }
}

// Many counters on the grid, spread over the phantom: the same sums on one thread and on two
// (the blocks' sums merged in order, whatever their buffers), and every counter met somewhere.
TEST(Counters, ManyCountersGiveTheSameSumsOnAnyNumberOfThreads) {
  CounterList extra;
  for (int i = 0; i < 400; ++i) {
    const double angle = 0.7 * i;
    const double off_axis = 0.07 * i;
    extra.push_back({"c" + std::to_string(i), off_axis * std::cos(angle), off_axis * std::sin(angle),
                     std::fmod(0.37 * i, 30.0), 0.3 + 0.002 * i});
  }
  const auto setup = prepare_run(default_run_conditions(1000.0F), {}, extra);
  RunOptions options;
  options.seed = 77;
  options.threads = 1;
  const auto one = simulate(*setup, options);
  options.threads = 2;
  const auto two = simulate(*setup, options);
  EXPECT_EQ(one->statistics.tally, two->statistics.tally);
  EXPECT_EQ(one->statistics.variance, two->statistics.variance);
  EXPECT_EQ(one->statistics.moment_covariance, two->statistics.moment_covariance);
  int met = 0;
  for (int counter = kDepthCount + 1; counter <= setup->counters.count(); ++counter) {
    if (summarise_counter(one->statistics, counter).total.value > 0.0) ++met;
  }
  EXPECT_GT(met, 350);
}

}  // namespace
}  // namespace drevik
