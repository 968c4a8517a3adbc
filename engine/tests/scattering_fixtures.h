// Scattering tables shared by the engine's tests: the water phantom's tables as the
// engine loads them, and made-up form-factor tables with a linear cumulative.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "physics/angular_densities.h"
#include "io/data_files.h"
#include "transport/transport_tables.h"

namespace drevik::testing {

// The water tables as the engine loads them, with the samplers' index and the angular
// densities, loaded once per test suite.
class WaterTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    material_ = std::make_unique<MaterialTables>();
    transport_ = std::make_unique<TransportTables>();
    angular_ = std::make_unique<AngularDensityTables>();
    load_material_tables(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / kWaterFileName, 300.0F, *material_);
    prepare_transport_tables(*material_, *transport_);
    prepare_angular_densities(material_->form_factor, *angular_);
  }
  static void TearDownTestSuite() {
    material_.reset();
    transport_.reset();
    angular_.reset();
  }
  static inline std::unique_ptr<MaterialTables> material_;
  static inline std::unique_ptr<TransportTables> transport_;
  static inline std::unique_ptr<AngularDensityTables> angular_;
};

// Rows x_k = (k - 1) x top / 44 with the cumulative C(x) = x (a uniform momentum
// transfer) and S(x) as given.
template <typename IncoherentFunction>
FormFactorTable linear_table(float top, IncoherentFunction s_of_x) {
  FormFactorTable table;
  for (int k = 1; k <= kFormFactorRows; ++k) {
    const float x = static_cast<float>(k - 1) * top / 44.0F;
    table.momentum_transfer[k] = x;
    table.coherent_cumulative[k] = x;
    table.incoherent_function[k] = s_of_x(x);
  }
  table.coherent_cumulative_total = table.coherent_cumulative[kFormFactorRows];
  table.incoherent_function_max = table.incoherent_function[kFormFactorRows];
  return table;
}

}  // namespace drevik::testing
