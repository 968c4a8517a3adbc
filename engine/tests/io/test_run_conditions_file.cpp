/*
 * Tests reading the run conditions file B2F.dat: eleven lines of free-form reals, integer codes
 * and a results file name held in a 30-byte field padded with blanks. read_text writes a text into
 * a scratch folder and parses it with a chosen character set, so each test works from file text
 * alone. Parse errors must name the file, the line and the value expected there. derive_run_values
 * and bin_count_for_voltage turn parsed values into unit conversions, photon counts and bins.
 * check_run_conditions is then called separately on parsed values and refuses any the run cannot
 * use, reporting the line each value came from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine_test_support.h"
#include "foundation/fixed_fields.h"
#include "foundation/errors.h"
#include "foundation/energy_grid.h"
#include "io/run_conditions_file.h"

namespace drevik {
namespace {

using drevik::testing::default_conditions;
using drevik::testing::ScratchFolder;

// The folder is removed on return, which is fine because read_run_conditions returns the
// conditions by value.
RunConditions read_text(const std::string& text, Charset charset = Charset::Utf8) {
  const ScratchFolder folder;
  folder.write("B2F.dat", text);
  return read_run_conditions(folder.path() / "B2F.dat", charset);
}

TEST(RunConditionsFile, ReadsTheFrontEndDefaults) {
  // The default text gives formula code 2, rectification code 1 and phantom code 1, which the
  // results-file tests print as Tucker, constant potential and water.
  const RunConditions c = read_text(default_conditions());
  EXPECT_EQ(c.tube_voltage_kv, 150.0F);
  EXPECT_EQ(c.target_angle_deg, 12.0F);
  EXPECT_EQ(c.inherent_filtration_mm, 2.5F);
  EXPECT_EQ(c.al_filter_mm, 2.0F);
  EXPECT_EQ(c.cu_filter_mm, 0.2F);
  EXPECT_EQ(c.field_diameter_cm, 10.0F);
  EXPECT_EQ(c.photons_per_cm2, 1.0e6F);
  EXPECT_EQ(c.formula_code, 2);
  EXPECT_EQ(c.rectification_code, 1);
  EXPECT_EQ(c.phantom_code, 1);
  EXPECT_EQ(results_file_name_text(c), "run1.csv");
  // The stored field is the name padded with blanks to all 30 bytes, while results_file_name_text
  // returns it without the padding.
  EXPECT_EQ(std::string(c.results_file_name.data(), 30), "run1.csv                      ");
}

TEST(RunConditionsFile, FreeFormValues) {
  const struct {
    const char* line;
    float value;
  } reals[] = {{"0001000000.", 1.0e6F}, {"1.5E6", 1.5e6F}, {"1.5e+6", 1.5e6F}, {"  0150.0", 150.0F},
               {"-02.500", -2.5F},      {"+7", 7.0F},      {".5", 0.5F},       {"2.5D1", 25.0F},
               {"12.5 kV", 12.5F},      {"12.5,3", 12.5F}, {"12.5/", 12.5F},   {"3.0\r", 3.0F},
               {"1.0-3", 1.0e-3F},      {"\t4", 4.0F}};
  // Reals accept a D exponent, an exponent without a letter ("1.0-3" is 1e-3) and leading blanks
  // or tabs. They stop at a blank, comma, slash or CR, so "12.5 kV" is 12.5.
  for (const auto& c : reals) {
    const auto value = read_free_real(c.line);
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(*value, c.value) << c.line;
  }
  const struct {
    const char* line;
    int value;
  } integers[] = {{"02", 2}, {"  02", 2}, {"01\r", 1}, {"-1", -1}, {"3 ,x", 3}, {"+2", 2}};
  for (const auto& c : integers) {
    const auto value = read_free_integer(c.line);
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(*value, c.value) << c.line;
  }
  // "1x" fails because text may follow a value only after a separator. "1e99" fails because it
  // overflows a float.
  for (const char* bad : {"", "   ", "abc", "1.2.3", "1e", "E5", ",5", "/", "1x", "1e99", "--1"}) {
    EXPECT_FALSE(read_free_real(bad).has_value()) << bad;
  }
  // Integers refuse a decimal point or exponent, and "99999999999" fails because it does not fit
  // an int.
  for (const char* bad : {"", "2.0", "x", "99999999999", "1e2"}) {
    EXPECT_FALSE(read_free_integer(bad).has_value()) << bad;
  }
}

TEST(RunConditionsFile, NameLineIsThirtyBytesAtAWholeCharacter) {
  // Longer than 30 bytes: the 31st and later bytes are ignored.
  RunConditions c = read_text(default_conditions("abcdefghijklmnopqrstuvwxyz0123.csv"));
  // 34 bytes are given, and only the first 30 make up the name.
  EXPECT_EQ(results_file_name_text(c), "abcdefghijklmnopqrstuvwxyz0123");
  // Exactly 30 bytes are used whole; LF line ends work too.
  std::string lf = default_conditions("abcdefghijklmnopqrstuvwxyz.csv");
  // Removing every CR leaves LF line ends, which read the same.
  for (std::size_t at = lf.find('\r'); at != std::string::npos; at = lf.find('\r')) lf.erase(at, 1);
  c = read_text(lf);
  EXPECT_EQ(results_file_name_text(c), "abcdefghijklmnopqrstuvwxyz.csv");
  // Ten 3-byte UTF-8 characters fill 30 bytes; an eleventh would be cut in half, so it goes whole.
  c = read_text(default_conditions("あいうえおかきくけこさ.csv"));
  EXPECT_EQ(results_file_name_text(c), "あいうえおかきくけこ");
  c = read_text(default_conditions("xあいうえおかきくけこ.csv"));
  EXPECT_EQ(results_file_name_text(c), "xあいうえおかきくけ");
  EXPECT_EQ(std::string(c.results_file_name.data(), 30).substr(28), "  ");
  // In Shift-JIS a double-byte character counts two bytes: 15 of them fill the field.
  const std::string sjis_a = "\x82\xa0";  // hiragana A
  std::string sjis_name = "x";
  // "x" plus fifteen two-byte characters is 31 bytes. The last pair would span bytes 30 and 31, so
  // it is dropped and 29 bytes remain.
  for (int i = 0; i < 15; ++i) sjis_name += sjis_a;
  c = read_text(default_conditions(sjis_name), Charset::ShiftJis);
  EXPECT_EQ(results_file_name_text(c), sjis_name.substr(0, 29));
  // Trailing blanks are not part of the name.
  c = read_text(default_conditions("run 2.csv   "));
  // The blank inside "run 2.csv" is kept; only trailing blanks are removed.
  EXPECT_EQ(results_file_name_text(c), "run 2.csv");
}

TEST(RunConditionsFile, BadFilesNameTheFileTheLineAndWhatWasExpected) {
  const struct {
    std::string text;
    int line;
    const char* fragment;
  } cases[] = {
      {"", 1, "tube voltage"},
      {"0150.0\r\nabc\r\n", 2, "target angle"},
      {"0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n0001000000.\r\n2.5\r\n", 8, "formula code"},
      {default_conditions().substr(0, default_conditions().rfind("run1")), 11, "results file name"},
      {"0150.0\r\n\r\n", 2, "target angle"},
      // A file without line ends is not held whole.
      {"0150.0\r\n" + std::string(kMaxLineBytes + 1, '1'), 2,
       "expected the target angle in degrees, found a line longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    try {
      read_text(c.text);
      ADD_FAILURE() << "no error for line " << c.line;
    } catch (const InputError& error) {
      // The error keeps the name "B2F.dat", not the full scratch path.
      EXPECT_EQ(error.file(), "B2F.dat");
      EXPECT_EQ(error.line(), c.line);
      EXPECT_NE(std::string(error.what()).find("B2F.dat, line " + std::to_string(c.line)), std::string::npos)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
  const ScratchFolder empty;
  // A file that does not exist is refused too, with the same exception type.
  EXPECT_THROW(read_run_conditions(empty.path() / "B2F.dat", Charset::Utf8), InputError);
}

TEST(RunConditionsValues, DerivedValues) {
  RunConditions c = read_text(default_conditions());
  DerivedValues d = derive_run_values(c);
  // The photon count is the area of a 10 cm circle times 1e6, a little over 7.85e7. It is compared
  // exactly as a float, so changing the constant or the order of float operations shows here.
  EXPECT_EQ(d.field_photon_count, 78539800.0F);
  // The filters are converted from mm to cm by a float multiplication by 0.1, and are compared
  // against that same product.
  EXPECT_EQ(d.inherent_filtration_cm, 2.5F * 0.1F);
  EXPECT_EQ(d.al_filter_cm, 2.0F * 0.1F);
  EXPECT_EQ(d.cu_filter_cm, 0.2F * 0.1F);
  c.field_diameter_cm = 0.0F;
  EXPECT_EQ(derive_run_values(c).field_photon_count, 0.0F);
  // Bins of a voltage: trunc(2 V), never beyond the 600-bin grid nor below 0.
  const struct {
    float kv;
    int bins;
  } grid[] = {{100.0F, 200}, {120.7F, 241}, {96.59F, 193}, {150.5F, 301},
              {300.0F, 600}, {0.4F, 0},     {350.0F, 600}, {-5.0F, 0}};
  // For example 120.7 kV gives 241.4, which becomes 241 bins, and 96.59 gives 193.18, which
  // becomes 193. At 350 kV the 700 bins are capped at 600, and 0.4 kV gives 0.8, which becomes 0.
  for (const auto& g : grid) EXPECT_EQ(bin_count_for_voltage(g.kv), g.bins) << g.kv;
}

// Blanks the whole field first, then copies the name without a terminator. The names used below
// are at most 30 bytes, so they fit.
void set_name(RunConditions& c, const std::string& name) {
  c.results_file_name.fill(' ');
  name.copy(c.results_file_name.data(), name.size());
}

// Each case changes one field of a copy of the valid conditions. The error must carry the file
// line that value came from: 1 for voltage, 6 for field and 11 for name.
TEST(RunConditionsValues, RefusesValuesTheRunCannotUse) {
  const RunConditions good = read_text(default_conditions());
  EXPECT_NO_THROW(check_run_conditions(good));
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    void (*change)(RunConditions&);
    int line;
    const char* fragment;
  } cases[] = {
      {[](RunConditions& c) { c.tube_voltage_kv = 0.0F; }, 1, "tube voltage 0 kV is outside"},
      {[](RunConditions& c) { c.tube_voltage_kv = -5.0F; }, 1, "tube voltage -5 kV"},
      {[](RunConditions& c) { c.tube_voltage_kv = 300.1F; }, 1, "allowed range 0 < kV <= 300"},
      {[](RunConditions& c) { c.target_angle_deg = 0.0F; }, 2, "target angle 0 deg"},
      {[](RunConditions& c) { c.target_angle_deg = 90.0F; }, 2, "target angle 90 deg"},
      {[](RunConditions& c) { c.inherent_filtration_mm = -0.001F; }, 3, "inherent filtration -0.001 mm is negative"},
      {[](RunConditions& c) { c.al_filter_mm = -1.0F; }, 4, "aluminium filter -1 mm"},
      {[](RunConditions& c) { c.cu_filter_mm = -1.0F; }, 5, "copper filter -1 mm"},
      {[](RunConditions& c) { c.field_diameter_cm = -1.0F; }, 6, "field diameter -1 cm is negative"},
      {[](RunConditions& c) { c.results_file_name.fill(' '); }, 11, "the results file name is blank"},
      // No value may be infinite or NaN, whatever its range check would say.
      {[](RunConditions& c) { c.tube_voltage_kv = kNan; }, 1,
       "expected a finite number for the tube voltage in kV, found nan"},
      {[](RunConditions& c) { c.al_filter_mm = kInfinity; }, 4, "the added aluminium filter in mm, found inf"},
      {[](RunConditions& c) { c.cu_filter_mm = kInfinity; }, 5, "found inf"},
      {[](RunConditions& c) { c.field_diameter_cm = kNan; }, 6, "found nan"},
      {[](RunConditions& c) { c.photons_per_cm2 = kInfinity; }, 7, "the incident photons per cm2, found inf"},
      {[](RunConditions& c) { c.photons_per_cm2 = -kInfinity; }, 7, "found -inf"},
      // A field wider than the phantom: 1e10 cm at 100 photons per cm2 would need 1e17 histories a bin.
      {[](RunConditions& c) { c.field_diameter_cm = 60.1F; }, 6,
       "field diameter 60.1 cm is wider than the phantom, which is 60 cm across (allowed: 0 <= D <= 60)"},
      {[](RunConditions& c) { c.field_diameter_cm = 1e10F, c.photons_per_cm2 = 100.0F; }, 6, "field diameter 1e+10 cm"},
      {[](RunConditions& c) { c.field_diameter_cm = 1e20F, c.photons_per_cm2 = 0.0F; }, 6, "field diameter 1e+20 cm"},
      {[](RunConditions& c) { c.photons_per_cm2 = -1.0F; }, 7,
       "incident photons per cm2 -1 is negative (allowed: >= 0; 0 is an empty run)"},
      // The field's count overflows single precision (infinite) or exceeds 2^53 histories.
      {[](RunConditions& c) { c.photons_per_cm2 = 1e38F; }, 7,
       "incident photons per cm2 1e+38 over a field of 10 cm make inf photon histories, more than a run can start "
       "(at most 2^53 = 9007199254740992; expected a smaller fluence or field)"},
      {[](RunConditions& c) { c.field_diameter_cm = 60.0F, c.photons_per_cm2 = 3.2e12F; }, 7,
       "make 9.04778e+15 photon histories"},
      // Control bytes in the results file name.
      {[](RunConditions& c) { set_name(c, "\x1b]0;x\x07.csv"); }, 11,
       "the results file name holds the control byte \\x1b at byte 1 (expected a name of printable characters)"},
      {[](RunConditions& c) { set_name(c, std::string("a\0b.csv", 7)); }, 11, "control byte \\x00 at byte 2"},
      {[](RunConditions& c) { set_name(c, "run\t1.csv"); }, 11, "control byte \\x09 at byte 4"},
      {[](RunConditions& c) { set_name(c, "run\x7f.csv"); }, 11, "control byte \\x7f at byte 4"},
  };
  // A 60 cm field covers about 2827.4 cm². At 3.2e12 per cm2 that is about 9.05e15 histories,
  // above 2^53, or about 9.007e15, while 3.1e12 gives about 8.77e15, which passes below.
  for (const auto& c : cases) {
    RunConditions bad = good;
    c.change(bad);
    try {
      check_run_conditions(bad);
      ADD_FAILURE() << "accepted a bad value on line " << c.line << ": " << c.fragment;
    } catch (const InputError& error) {
      // The line is checked on its own as well as inside the message, so callers can rely on
      // error.line().
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
  // The edges that stay valid: 300 kV, no field, no fluence, no filters, the widest field,
  // a count just below 2^53, Japanese and blanks in the name.
  RunConditions edge = good;
  // 300 kV is the inclusive top of the voltage range, and zero field, fluence and filters are all
  // allowed.
  edge.tube_voltage_kv = 300.0F;
  edge.field_diameter_cm = 0.0F;
  edge.photons_per_cm2 = 0.0F;
  edge.inherent_filtration_mm = edge.al_filter_mm = edge.cu_filter_mm = 0.0F;
  EXPECT_NO_THROW(check_run_conditions(edge));
  edge.field_diameter_cm = 60.0F;
  edge.photons_per_cm2 = 3.1e12F;
  EXPECT_NO_THROW(check_run_conditions(edge));
  // The field width is checked whatever the fluence, so a field wider than the phantom is refused
  // even when no photons would be started.
  edge.field_diameter_cm = 1e30F;  // no photons, but still wider than the phantom
  edge.photons_per_cm2 = 0.0F;
  EXPECT_THROW(check_run_conditions(edge), InputError);
  edge.field_diameter_cm = 10.0F;
  // Negative zero compares equal to zero, so it is not taken for a negative fluence.
  edge.photons_per_cm2 = -0.0F;
  // Non-ASCII bytes and an inner blank are not control bytes, so this name passes.
  set_name(edge, "計算 結果.csv");
  EXPECT_NO_THROW(check_run_conditions(edge));
}

}  // namespace
}  // namespace drevik
