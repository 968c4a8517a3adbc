// Setting a run up with a spectrum file in place of the tube model: the set-up it makes, the
// primaries on the axis against an independent integration of the uncollided fluence, and the
// tube model's own spectrum run back through a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"
#include "io/spectrum_file.h"
#include "run/prepare_run.h"
#include "run/simulate.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// A spectrum in the layout of a spectrum code's text export: a smooth hump from 20 to 120 keV
// with two narrow lines, at 0.5 keV steps off the bin edges.
std::string exported_spectrum_text() {
  std::string text = "# spectrum export\n# Energy [keV]; Fluence per keV\n";
  for (double e = 20.25; e < 120.0; e += 0.5) {
    double fluence = std::sin(std::numbers::pi * (e - 20.0) / 100.0) * std::exp(-e / 60.0);
    if (std::abs(e - 59.25) < 0.3 || std::abs(e - 67.25) < 0.3) fluence *= 6.0;
    char line[64];
    std::snprintf(line, sizeof line, "%.2f; %.6e\n", e, fluence);
    text += line;
  }
  return text;
}

// The tube model's spectrum of a set-up as a file: each source bin's share as the fluence per
// keV at the middle of the bin.
std::string model_spectrum_text(const RunSetup& model) {
  std::string text = "# the tube model's incident spectrum\n";
  for (int bin = 1; bin <= model.bin_count; ++bin) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f,%.9g\n", 0.5 * bin - 0.25, model.incident_spectrum[bin] / 0.5);
    text += line;
  }
  return text;
}

// The phantom's attenuation coefficient (1/cm) at energy e by log-log interpolation of the
// material records, worked out here on its own.
double attenuation_per_cm(const InteractionTable& table, double e) {
  int k = 2;
  while (k < table.record_count && !(table.records[static_cast<std::size_t>(k)].energy_kev > e)) ++k;
  const InteractionRecord& low = table.records[static_cast<std::size_t>(k - 1)];
  const InteractionRecord& high = table.records[static_cast<std::size_t>(k)];
  const double t = std::log(e / low.energy_kev) / std::log(high.energy_kev / low.energy_kev);
  auto log_log = [t](double a, double b) { return std::exp(std::log(a) + t * std::log(b / a)); };
  return log_log(low.coherent, high.coherent) + log_log(low.incoherent, high.incoherent) +
         log_log(low.photoelectric, high.photoelectric);
}

// The share of source photons whose first flight reaches the sphere of radius r centred on the
// axis at depth d (below the surface by more than r): rays from the point source 70 cm above the
// surface through entry points uniform on the field disc, each reaching the sphere with
// probability exp(-mu t), t its path in the phantom up to the sphere. Midpoint rule in the
// entry radius (the rays depend on it alone) over the sphere's shadow on the surface.
double uncollided_share(double mu_per_cm, double field_diameter_cm, double depth_cm, double radius_cm) {
  constexpr double kSourceToSurfaceCm = 70.0;
  constexpr int kSteps = 20000;
  const double to_centre = kSourceToSurfaceCm + depth_cm;
  const double shadow_radius = kSourceToSurfaceCm * std::tan(std::asin(radius_cm / to_centre));
  const double field_radius = field_diameter_cm / 2.0;
  const double step = std::min(field_radius, shadow_radius) / kSteps;
  double sum = 0.0;
  for (int s = 0; s < kSteps; ++s) {
    const double rho = (s + 0.5) * step;
    const double to_surface = std::hypot(kSourceToSurfaceCm, rho);
    const double along = to_centre * kSourceToSurfaceCm / to_surface;  // the centre's foot on the ray
    const double miss_squared = to_centre * to_centre - along * along;
    if (miss_squared >= radius_cm * radius_cm) continue;
    const double path = along - std::sqrt(radius_cm * radius_cm - miss_squared) - to_surface;
    sum += std::exp(-mu_per_cm * path) * 2.0 * std::numbers::pi * rho * step;
  }
  return sum / (std::numbers::pi * field_radius * field_radius);
}

RunConditions conditions_with_spectrum(const std::string& spectrum_file, float photons_per_cm2) {
  RunConditions conditions = default_run_conditions(photons_per_cm2, "run.csv");
  conditions.spectrum_file = spectrum_file;
  return conditions;
}

TEST(PrepareRun, AFileSpectrumTakesTheTubeModelsPlace) {
  const ScratchFolder folder;
  folder.write("s.txt", exported_spectrum_text());
  const std::string file = (folder.path() / "s.txt").string();
  RunConditions conditions = conditions_with_spectrum(file, 1000.0F);
  conditions.tube_voltage_kv = 60.0F;  // the file's spectrum sets the voltage, not this
  const auto setup = prepare_run(conditions);
  BinArray shares;
  const int highest = share_tabulated_spectrum(read_spectrum_file(file), shares);
  EXPECT_EQ(highest, 240);  // the last point, 119.75 keV, lies in bin 240
  EXPECT_EQ(setup->conditions.tube_voltage_kv, 120.0F);
  EXPECT_EQ(setup->bin_count, highest);
  EXPECT_EQ(setup->incident_spectrum, shares);
  // Normalised to the field's photons: every bin loses less than one history to truncation.
  EXPECT_NEAR(static_cast<double>(setup->total_histories), setup->derived.field_photon_count, highest);
  // The set-up of the tube model is untouched by the same conditions without a file.
  conditions.spectrum_file.clear();
  EXPECT_EQ(prepare_run(conditions)->conditions.tube_voltage_kv, 60.0F);
  // A bad file stops the set-up, naming it and the line.
  folder.write("bad.txt", "10 1\n5 1\n");
  try {
    prepare_run(conditions_with_spectrum((folder.path() / "bad.txt").string(), 1000.0F));
    ADD_FAILURE() << "a falling energy was accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.line(), 2);
    EXPECT_NE(error.file().find("bad.txt"), std::string::npos);
  }
}

// Spectrum points given as numbers make the set-up of the same points read from a file.
TEST(PrepareRun, SpectrumPointsMakeTheSetUpOfTheirFile) {
  const ScratchFolder folder;
  folder.write("s.txt", exported_spectrum_text());
  const std::string file = (folder.path() / "s.txt").string();
  const auto from_file = prepare_run(conditions_with_spectrum(file, 1000.0F));
  const std::vector<SpectrumPoint> points = read_spectrum_file(file);
  const auto from_points = prepare_run(conditions_with_spectrum("", 1000.0F), points);
  EXPECT_EQ(from_points->incident_spectrum, from_file->incident_spectrum);
  EXPECT_EQ(from_points->bin_histories, from_file->bin_histories);
  EXPECT_EQ(from_points->conditions.tube_voltage_kv, from_file->conditions.tube_voltage_kv);
  EXPECT_EQ(from_points->conditions.spectrum_file, "spectrum points");
}

// The expected-value estimator's primaries at a counter on the axis at 7 cm (placed there) and
// at the 10 cm depth counter are the uncollided flights: the histories of every source bin times
// the share that reaches the counter, here integrated independently. Within 1 % for the tube
// model and for a file spectrum; counting agrees within its uncertainty.
TEST(PrepareRun, PrimariesOnTheAxisMatchTheUncollidedFluence) {
  const ScratchFolder folder;
  folder.write("s.txt", exported_spectrum_text());
  constexpr int kDepthIndex10Cm = 4;
  ASSERT_EQ(common::kDepthsCm[kDepthIndex10Cm - 1], 10);
  const CounterList at_7_cm = {{"z7", 0.0, 0.0, 7.0, 0.5}};
  for (const std::string& spectrum_file : {std::string(), (folder.path() / "s.txt").string()}) {
    const auto setup = prepare_run(conditions_with_spectrum(spectrum_file, 400.0F), {}, at_7_cm);
    // The uncollided primaries a depth's counter receives, integrated here.
    auto uncollided = [&setup](double depth_cm) {
      double primaries = 0.0;
      for (int bin = 1; bin <= setup->bin_count; ++bin) {
        const double energy = bin_energy_kev(bin);
        if (energy < kEnergyCutoffKev) continue;  // started, but never flying
        const double mu = attenuation_per_cm(setup->material.interaction, energy);
        primaries += static_cast<double>(setup->bin_histories[static_cast<std::size_t>(bin)]) *
                     uncollided_share(mu, setup->conditions.field_diameter_cm, depth_cm, kCounterRadiusCm);
      }
      return primaries;
    };
    RunOptions options;
    options.seed = 3;
    options.estimator = Estimator::expected;
    const auto result = simulate(*setup, options);
    for (const auto& [counter, depth_cm] : {std::pair{kDepthIndex10Cm, 10.0}, std::pair{kDepthCount + 1, 7.0}}) {
      const double expected = uncollided(depth_cm);
      const double primaries = summarise_counter(result->statistics, counter).primary.value;
      std::printf("%s: primaries at %.0f cm %.2f, uncollided fluence integrated %.2f, ratio %.6f\n",
                  spectrum_file.empty() ? "tube model" : "spectrum file", depth_cm, primaries, expected,
                  primaries / expected);
      EXPECT_NEAR(primaries / expected, 1.0, 0.01);
    }
    const auto counting_setup = prepare_run(conditions_with_spectrum(spectrum_file, 5000.0F), {}, at_7_cm);
    options.estimator = Estimator::counting;
    options.threads = 2;
    const ValueWithUncertainty counted =
        summarise_counter(simulate(*counting_setup, options)->statistics, kDepthCount + 1).primary;
    const double expected = uncollided(7.0) * 12.5;
    std::printf("  counting at 7 cm: %.0f +- %.0f against %.0f (%.2f sd)\n", counted.value, counted.sd, expected,
                (counted.value - expected) / counted.sd);
    EXPECT_LT(std::fabs(counted.value - expected), 3.0 * counted.sd);
  }
}

// The tube model's spectrum written as a file and run with it gives the model run's counts:
// the exact primaries of the expected-value estimator within 0.2 % at every depth, and the
// totals of independent counting runs within 3 standard deviations.
TEST(PrepareRun, TheTubeModelsSpectrumRunBackThroughAFile) {
  const ScratchFolder folder;
  const auto model = prepare_run(default_run_conditions(20000.0F, "run.csv"));
  folder.write("model.txt", model_spectrum_text(*model));
  const auto from_file = prepare_run(conditions_with_spectrum((folder.path() / "model.txt").string(), 20000.0F));
  EXPECT_EQ(from_file->conditions.tube_voltage_kv, model->conditions.tube_voltage_kv);
  EXPECT_EQ(from_file->bin_count, model->bin_count);
  EXPECT_NEAR(static_cast<double>(from_file->total_histories), static_cast<double>(model->total_histories),
              model->bin_count);

  RunOptions counting;
  counting.seed = 21;
  const auto model_counts = simulate(*model, counting);
  counting.seed = 22;
  const auto file_counts = simulate(*from_file, counting);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const ValueWithUncertainty a = summarise_counter(model_counts->statistics, depth).total;
    const ValueWithUncertainty b = summarise_counter(file_counts->statistics, depth).total;
    const double sd = std::hypot(a.sd, b.sd);
    std::printf("depth index %d: totals %.0f and %.0f, difference %.2f sd\n", depth, a.value, b.value,
                (b.value - a.value) / sd);
    EXPECT_LT(std::abs(b.value - a.value), 3.0 * sd) << "depth index " << depth;
  }

  const auto model_small = prepare_run(default_run_conditions(300.0F, "run.csv"));
  const auto file_small = prepare_run(conditions_with_spectrum((folder.path() / "model.txt").string(), 300.0F));
  RunOptions expected;
  expected.seed = 5;
  expected.estimator = Estimator::expected;
  const auto model_primaries = simulate(*model_small, expected);
  const auto file_primaries = simulate(*file_small, expected);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const double a = summarise_counter(model_primaries->statistics, depth).primary.value;
    const double b = summarise_counter(file_primaries->statistics, depth).primary.value;
    EXPECT_NEAR(b / a, 1.0, 0.002) << "depth index " << depth;
  }
}

}  // namespace
}  // namespace drevik
