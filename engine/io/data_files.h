// Loading the attenuation table and the phantom material tables, and where the
// data files are looked up.
#pragma once

#include <array>
#include <filesystem>
#include <istream>
#include <string>

#include "physics/energy_absorption.h"
#include "physics/material_tables.h"

namespace drevik {

constexpr const char* kAttenuationFileName = "MUs_202202.data";
constexpr const char* kWaterFileName = "water.dat";
constexpr const char* kSoftTissueFileName = "ICRUSoft.dat";
constexpr const char* kEnergyAbsorptionFileName = "mu_en.dat";

// Every data file a run may read (found by locate_data_file).
constexpr std::array<const char*, 4> kDataFileNames = {kAttenuationFileName, kWaterFileName, kSoftTissueFileName,
                                                      kEnergyAbsorptionFileName};

// The material file of a phantom code: water.dat for 1, ICRUSoft.dat for anything else.
const char* material_file_name(int phantom_code);

// The data file of that name: the working folder's copy, else the one installed with
// the engine. Throws InputError naming every place looked at when there is none.
std::filesystem::path locate_data_file(const std::string& name);

// Reads MUs_202202.data (600 fixed-column lines) into the table; checks that the energies
// rise and the three kept coefficients are not negative; throws InputError.
void load_attenuation_table(const std::filesystem::path& file, AttenuationTable& table);

// Reads a material file and forms the two derived values; checks the requirements the
// transport and the samplers rely on (energies up to above tube_voltage_kv, scattering
// tables of the shape and scale real data have, samplers that accept often enough at
// the energies of the run); throws InputError.
void load_material_tables(const std::filesystem::path& file, float tube_voltage_kv, MaterialTables& tables);

// Reads mu_en.dat (data/README): '#' lines and blank lines anywhere, then for air, water and
// soft tissue in this order a line "material <name> <count>" and count lines "<energy keV>
// <mu_en/rho cm2/g>". Checks that the energies rise (an energy may stand twice, an absorption
// edge, but not at either end), that they cover 1 to 300 keV, that the coefficients are
// positive and at most kMaxEnergyAbsorptionCm2PerG; throws InputError.
void load_energy_absorption_data(const std::filesystem::path& file, EnergyAbsorptionData& data);

// The same from streams; `name` is the file name the messages give.
void load_energy_absorption_data(std::istream& in, const std::string& name, EnergyAbsorptionData& data);
void load_attenuation_table(std::istream& in, const std::string& name, AttenuationTable& table);
void load_material_tables(std::istream& in, const std::string& name, float tube_voltage_kv, MaterialTables& tables);

}  // namespace drevik
