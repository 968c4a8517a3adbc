// The console's languages: Japanese as written, English from the catalogue with the same layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine_test_support.h"
#include "io/run_conditions_file.h"
#include "run/dialogue.h"
#include "run/messages.h"

namespace drevik {
namespace {

RunConditions defaults() {
  const testing::ScratchFolder folder;
  folder.write("B2F.dat", testing::default_conditions());
  return read_run_conditions(folder.path() / "B2F.dat", Charset::Utf8);
}

// Every line the dialogue can print for the conditions.
Lines dialogue(const RunConditions& conditions) {
  Lines all;
  for (const Lines& part :
       {banner_lines(), echo_lines(conditions), spectrum_file_lines(conditions, Charset::Utf8), notice_lines(),
        start_time_lines({9, 5, 7}), end_time_lines({23, 59, 10}), final_lines(conditions, Charset::Utf8),
        cut_name_lines(conditions, Charset::Utf8), Lines{stop_line(), saved_line("a.csv")}}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

std::size_t leading_blanks(const std::string& line) { return std::min(line.find_first_not_of(' '), line.size()); }

TEST(Messages, EnglishKeepsTheLayoutOfEveryLine) {
  // The variants reach every text: each formula, rectification and phantom, a spectrum file and
  // a name cut to its field.
  std::vector<RunConditions> variants;
  for (int code = 1; code <= 3; ++code) {
    RunConditions conditions = defaults();
    conditions.formula_code = code;
    conditions.rectification_code = code;
    conditions.phantom_code = code;
    variants.push_back(conditions);
  }
  variants[0].spectrum_file = "beam.txt";
  variants[1].results_file_name_cut = true;

  ASSERT_TRUE(use_language(Language::japanese));
  std::vector<Lines> japanese;
  for (const RunConditions& conditions : variants) japanese.push_back(dialogue(conditions));
  ASSERT_TRUE(use_language(Language::english));
  EXPECT_EQ(console_language(), Language::english);
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const Lines english = dialogue(variants[v]);
    ASSERT_EQ(english.size(), japanese[v].size());
    for (std::size_t i = 0; i < english.size(); ++i) {
      const std::string& line = english[i];
      EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          << line;
      EXPECT_EQ(leading_blanks(line), leading_blanks(japanese[v][i])) << line;
      // Only blank lines and the lines of English texts read the same in both languages.
      if (line.find_first_not_of(' ') != std::string::npos && line != stop_line()) {
        EXPECT_NE(line, japanese[v][i]);
      }
    }
  }
  const Lines echo = echo_lines(variants[0]);
  EXPECT_EQ(echo[2], "     * Tube voltage =  150.0 [kV]");
  EXPECT_EQ(echo[9], "     * Incident photons =    1000000. [/cm2]");
  EXPECT_EQ(final_lines(variants[0], Charset::Utf8)[1], " ---  Results saved in run1.csv             ---");
  // And back: the texts as written again.
  ASSERT_TRUE(use_language(Language::japanese));
  EXPECT_EQ(dialogue(variants[0]), japanese[0]);
}

TEST(Messages, JapaneseIsTheTextAsWritten) {
  ASSERT_TRUE(use_language(Language::japanese));
  const char* text = "管電圧 = %s [kV]";
  EXPECT_EQ(_(text), text);
}

TEST(Messages, PrintedHoldsAnyLength) {
  EXPECT_EQ(printed("%s", ""), "");
  const std::string long_text(5000, 'x');
  EXPECT_EQ(printed("[%s] %d", long_text.c_str(), 42), "[" + long_text + "] 42");
}

}  // namespace
}  // namespace drevik
