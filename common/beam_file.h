// The beam file "<name>_beam.csv" that the engine writes beside a results file: the incident
// beam's quality in long form, a heading, then one row per quantity. Its rows and the one
// reader of it that the sweep and the viewer use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace drevik::common {

// The beam file "<name>_beam.csv": a heading, then one row per quantity, in this order.
inline constexpr std::string_view kBeamHeading = "quantity,value,sd,unit";
struct BeamQuantity {
  std::string_view name;
  std::string_view unit;
};
inline constexpr std::array<BeamQuantity, 8> kBeamQuantities = {{{"hvl1_al", "mm Al"},
                                                                 {"hvl2_al", "mm Al"},
                                                                 {"homogeneity_coefficient", "1"},
                                                                 {"hvl1_cu", "mm Cu"},
                                                                 {"mean_energy", "keV"},
                                                                 {"effective_energy", "keV"},
                                                                 {"air_kerma_free_in_air", "uGy"},
                                                                 {"backscatter_factor", "1"}}};

// A beam file as read: per quantity of kBeamQuantities its value and standard uncertainty,
// empty where the file leaves the field empty (a quantity the beam does not have).
struct BeamFileTable {
  std::array<std::optional<double>, kBeamQuantities.size()> value{};
  std::array<std::optional<double>, kBeamQuantities.size()> sd{};
};

// Reads the text of a beam file: the heading line, then a row "quantity,value,sd,unit" for every
// quantity of kBeamQuantities in that order, value and sd empty or finite numbers; blank lines
// at the end are ignored; lines may end with CR LF. On failure: nothing, and in *problem the
// line and what was expected there.
std::optional<BeamFileTable> parse_beam_text(std::string_view text, std::string* problem);

}  // namespace drevik::common
