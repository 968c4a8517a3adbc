// Spectrum files: the photon spectrum incident on the phantom as a text table, read instead
// of the tube model. The layout is that of the text exports of spectrum codes and of
// spreadsheets: '#' comment lines (anywhere), blank lines, at most one heading line of text
// before the first point, then one point a line, the energy in keV and the fluence per keV
// at that energy (any scale), separated by blanks, tabs, a comma or a semicolon. Lines may
// end with CR LF; a UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "physics/tabulated_spectrum.h"

namespace drevik {

// The largest spectrum file read: a table at 0.01 keV steps up to 300 keV is under 1 MB.
constexpr std::size_t kMaxSpectrumFileBytes = 16 * 1024 * 1024;

// Reads a spectrum file: only a regular file (never a FIFO or a device) of at most
// kMaxSpectrumFileBytes. Throws InputError naming the file (as given) and the line: a file
// that cannot be read, a line that is not two numbers, fewer than two points, energies not
// rising, a negative or non-finite value, an energy above 300 keV, no positive fluence.
std::vector<SpectrumPoint> read_spectrum_file(const std::filesystem::path& file);

// The same from the file's text; `name` is the file named in errors.
std::vector<SpectrumPoint> parse_spectrum_text(std::string_view text, const std::string& name);

// Points given as numbers rather than read from a file, checked as a file's points are: the
// error's line is the place of the point (counted from 1), or 0 for the spectrum as a whole;
// `name` names the points in errors. Returns the points.
std::vector<SpectrumPoint> check_spectrum_points(std::span<const SpectrumPoint> points, const std::string& name);

}  // namespace drevik
