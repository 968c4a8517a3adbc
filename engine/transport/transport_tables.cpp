#include "transport/transport_tables.h"

#include <cmath>

#include "foundation/constants.h"

namespace drevik {

namespace {

void prepare_deviate_tables(DeviateTables& deviates) {
  for (int value = 0; value < kDeviateValueCount; ++value) {
    // The same expressions as a draw and its use: u = m / 16384.1, -ln(u), psi = u x pi x 2.
    const float u = static_cast<float>(value) / kGeneratorDivisor;
    deviates.minus_log_deviate[static_cast<std::size_t>(value)] = -std::log(u);
    const float psi = u * kPi * 2.0F;
    deviates.cos_azimuth[static_cast<std::size_t>(value)] = std::cos(psi);
    deviates.sin_azimuth[static_cast<std::size_t>(value)] = std::sin(psi);
  }
}

}  // namespace

void prepare_transport_tables(const MaterialTables& material, TransportTables& tables) {
  prepare_interaction_index(material.interaction, tables.interaction);
  prepare_scattering_index(material.form_factor, tables.scattering);
  prepare_deviate_tables(tables.deviates);
}

}  // namespace drevik
