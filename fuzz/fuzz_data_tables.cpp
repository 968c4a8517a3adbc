// The data-table loaders and their fixed-column reader: every input is loaded as an
// attenuation file, as a material file and as an energy-absorption file. Material tables that load are then used as a
// run uses them: coefficients at energies across the range and scattering events, which must neither stall nor give
// values outside their ranges.
#include <cmath>
#include <memory>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/lagged_fibonacci.h"
#include "fuzz_support.h"
#include "io/data_files.h"
#include "physics/scattering_samplers.h"
#include "transport/transport_tables.h"

using namespace drevik;

namespace {

constexpr float kTubeVoltageKv = 300.0F;
constexpr float kEnergiesKev[] = {2.0F, 3.7F, 11.0F, 33.3F, 69.5F, 150.0F, 299.5F};
constexpr int kEventsPerEnergy = 8;

void use_material(const MaterialTables& material) {
  static TransportTables tables;
  prepare_interaction_index(material.interaction, tables.interaction);
  prepare_scattering_index(material.form_factor, tables.scattering);
  RandomGenerator generator;
  seed_generator(generator);
  for (const float energy : kEnergiesKev) {
    const InteractionShares shares = interaction_shares(material.interaction, tables.interaction, energy);
    fuzz::require(std::isfinite(shares.total_per_cm) && shares.total_per_cm > 0.0F, "a total coefficient");
    fuzz::require(shares.photoelectric_share >= 0.0F && shares.photoelectric_share <= 1.0F, "a photoelectric share");
    for (int event = 0; event < kEventsPerEnergy; ++event) {
      // A SamplingStalled escaping from here is a finding: the loader let a table through
      // that a sampler cannot use.
      const IncoherentResult incoherent = sample_incoherent(energy, material.form_factor, tables.scattering, generator);
      fuzz::require(incoherent.energy_kev > 0.0F && incoherent.energy_kev <= energy, "an incoherent energy");
      fuzz::require(std::fabs(incoherent.angle.cos_theta) <= 1.0F, "an incoherent cosine");
      const ScatteringAngle coherent = sample_coherent(energy, material.form_factor, tables.scattering, generator);
      fuzz::require(std::fabs(coherent.cos_theta) <= 1.0F && coherent.sin_theta >= 0.0F, "a coherent angle");
    }
  }
}

void check_message(const InputError& error) {
  fuzz::require(!fuzz::has_control_byte(error.what()), "a control byte in an error message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::bytes(data, size));
  try {
    std::istringstream in(text);
    AttenuationTable attenuation;
    load_attenuation_table(in, kAttenuationFileName, attenuation);
    for (int bin = 1; bin <= kEnergyBinCount; ++bin)
      fuzz::require(attenuation.aluminium_mu[bin] >= 0.0F && attenuation.copper_mu[bin] >= 0.0F &&
                        attenuation.tungsten_mu[bin] >= 0.0F,
                    "a negative attenuation coefficient");
  } catch (const InputError& error) {
    check_message(error);
  }
  try {
    std::istringstream in(text);
    auto absorption = std::make_unique<EnergyAbsorptionData>();
    load_energy_absorption_data(in, kEnergyAbsorptionFileName, *absorption);
    // Tables that load give finite, positive kerma at every energy a run scores, both ways.
    for (const EnergyAbsorptionTable& table : absorption->material) {
      for (const float energy : kEnergiesKev) {
        const double exact = kerma_per_fluence_kev_cm2_per_g(table, energy);
        const double quick = kerma_per_fluence_quick(table, energy, std::log(energy));
        fuzz::require(std::isfinite(exact) && exact > 0.0 && std::isfinite(quick) && quick > 0.0, "a kerma factor");
      }
    }
  } catch (const InputError& error) {
    check_message(error);
  }
  try {
    std::istringstream in(text);
    MaterialTables material;
    load_material_tables(in, kWaterFileName, kTubeVoltageKv, material);
    use_material(material);
  } catch (const SamplingStalled&) {
    fuzz::require(false, "a sampler stalled on tables the loader accepted");
  } catch (const InputError& error) {
    check_message(error);
  }
  return 0;
}
