// The facts both programs share: companion names, the condition lines, the summary reader and
// the history count.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "condition_lines.h"
#include "file_names.h"
#include "results_file.h"
#include "run_conditions_facts.h"
#include "summary_file.h"

namespace drevik::common {
namespace {

// companion_name drops one trailing ".csv" in any case and appends the suffix. So "a.csv.csv"
// keeps its inner ".csv" and becomes "a.csv_sigma.csv", a bare ".csv" leaves an empty stem and
// gives "_sigma.csv", and a name without the ending just gains the suffix.
TEST(CompanionNames, DropOneCsvEndingInAnyCase) {
  const struct {
    const char* results;
    const char* sigma;
  } cases[] = {{"run1.csv", "run1_sigma.csv"},
               {"run1.CSV", "run1_sigma.csv"},
               {"dir/run.x.Csv", "dir/run.x_sigma.csv"},
               {"noext", "noext_sigma.csv"},
               {"a.csv.csv", "a.csv_sigma.csv"},
               {".csv", "_sigma.csv"}};
  for (const auto& c : cases) EXPECT_EQ(companion_name(c.results, kSigmaSuffix), c.sigma) << c.results;
  // A companion name must end in the underscore and a known suffix, in any case: "sigma.csv" lacks
  // the underscore and is refused, like a plain results name.
  EXPECT_TRUE(is_companion_name("run1_SUMMARY.csv"));
  EXPECT_TRUE(is_companion_name("x_sigma.CSV"));
  EXPECT_FALSE(is_companion_name("run1.csv"));
  EXPECT_FALSE(is_companion_name("sigma.csv"));
}

// Binary mode keeps any carriage returns in the lines handed to the reader. The array holds the
// condition lines plus the heading after them, and each getline must succeed, so a shorter golden
// file fails here.
TEST(ConditionLines, ReadTheGoldenFilesLines) {
  std::ifstream in(DREVIK_GOLDEN_FILE, std::ios::binary);
  std::array<std::string, kConditionLineCount + 1> lines;
  for (std::string& line : lines) ASSERT_TRUE(std::getline(in, line));
  std::array<std::string_view, kConditionLineCount> views;
  // The views point into lines, which must stay alive for every read_condition_lines call below.
  for (int i = 0; i < kConditionLineCount; ++i) views[static_cast<std::size_t>(i)] = lines[static_cast<std::size_t>(i)];
  const StatedConditions stated = read_condition_lines(views);
  ASSERT_TRUE(stated.complete());
  EXPECT_EQ(*stated.rectification_code, 1);
  EXPECT_EQ(*stated.tube_voltage_kv, 150.0);
  EXPECT_EQ(*stated.target_angle_deg, 12.0);
  EXPECT_EQ(*stated.inherent_filtration_mm, 2.5);
  EXPECT_EQ(*stated.cu_filter_mm, 0.2);  // written "  .200"
  EXPECT_EQ(*stated.field_diameter_cm, 10.0);
  EXPECT_EQ(*stated.photons_per_cm2, 1000.0);
  EXPECT_EQ(*stated.formula_code, 2);
  EXPECT_EQ(*stated.phantom_code, 1);
  // The line right after the condition lines must be recognised as the results heading.
  EXPECT_TRUE(is_results_heading_line(lines[kConditionLineCount]));

  // A line out of place, or a field of asterisks, leaves its value unread.
  views[1] = " Tube potential = ******";
  views[9] = " in lead phantom";
  // Both altered lines keep their labels, yet neither value is taken, and one missing value is
  // enough to make the set incomplete.
  const StatedConditions broken = read_condition_lines(views);
  EXPECT_FALSE(broken.tube_voltage_kv);
  EXPECT_FALSE(broken.phantom_code);
  EXPECT_FALSE(broken.complete());
}

TEST(ConditionLines, ReadTheLinesOfASpectrumFilesRun) {
  const std::array<std::string_view, kConditionLineCount> lines = {" Incident spectrum from a file, no tube model\r\n",
                                                                   " Tube potential =  100.0 [kV]",
                                                                   " Target angle   = not applied",
                                                                   " Inherent filtration = not applied",
                                                                   " Aliminum filter = not applied",
                                                                   " Copper filter   = not applied",
                                                                   " Field diameter  =   10.0 [cm]",
                                                                   " Incident photons/cm2  =         10.",
                                                                   " by spectrum file beam 1.txt\r\n",
                                                                   " in water phantom"};
  const StatedConditions stated = read_condition_lines(lines);
  EXPECT_TRUE(stated.complete());
  EXPECT_EQ(stated.spectrum_file, "beam 1.txt");
  EXPECT_EQ(stated.tube_voltage_kv, 100.0);
  EXPECT_EQ(stated.photons_per_cm2, 10.0);
  EXPECT_FALSE(stated.rectification_code || stated.target_angle_deg || stated.al_filter_mm || stated.formula_code);
  // The file line without the first line's statement is not a spectrum file's run.
  std::array<std::string_view, kConditionLineCount> mixed = lines;
  mixed[0] = kConstantPotentialLine;
  EXPECT_FALSE(read_condition_lines(mixed).spectrum_file);
  EXPECT_FALSE(read_condition_lines(mixed).complete());
}

// The summary heading is built by joining kSummaryColumns with commas, with no comma before the
// first or after the last.
std::string heading() {
  std::string text;
  for (const auto column : kSummaryColumns) text += (text.empty() ? "" : ",") + std::string(column);
  return text;
}

TEST(SummaryFile, ReadsCommentsColumnsAndRowsWithUndefinedValues) {
  // The row has 15 fields; the two empty ones stand for undefined values and read as empty
  // optionals.
  const std::string row0 = "0,10,1,0,0,10,1,0,0,75,0.5,,,75,0.5";
  // The input mixes "\r\n" and "\n" line ends, adds a column unknown to the heading with a value
  // on the row, and ends with a blank line; all of it must be accepted. Comment lines before the
  // heading become key/value pairs.
  const std::string text = "# histories: 42\r\n# estimator: counting\n" + heading() + ",extra\n" + row0 + ",7\n\n";
  std::string problem;
  const auto table = parse_summary_text(text, &problem);
  ASSERT_TRUE(table) << problem;
  EXPECT_EQ(table->comment_value("histories"), "42");
  EXPECT_FALSE(table->comment_value("seed"));
  ASSERT_EQ(table->rows.size(), 1U);
  EXPECT_EQ(table->columns.back(), "extra");
  EXPECT_EQ(*table->rows[0][*table->column_index("extra")], 7.0);
  EXPECT_FALSE(table->rows[0][*table->column_index("mean_kev_scatter")]);
}

TEST(SummaryFile, RefusesWhatIsNotASummaryNamingTheLine) {
  const std::string good_row = "0,10,1,0,0,10,1,0,0,75,0.5,,,75,0.5";
  const struct {
    std::string text;
    const char* problem;
  } cases[] = {
      {"", "line 1: expected the heading line"},
      {"# only comments\n", "line 1: expected the heading line"},
      {" keV,incident,0cm P\n1,2,3\n", "line 1: expected the heading line"},
      {heading() + "\n0,1\n", "line 2: expected 15 comma-separated fields, found 2"},
      {heading() + "\n" + good_row + "\n0,x,1,0,0,10,1,0,0,75,0.5,,,75,0.5\n", "line 3: expected a number or nothing in the column primary"},
      {heading() + "\n0,1e999,1,0,0,10,1,0,0,75,0.5,,,75,0.5\n", "line 2: expected a number or nothing in the column primary"},
      {heading() + "\n0,nan,1,0,0,10,1,0,0,75,0.5,,,75,0.5\n", "line 2: expected a number"},
      {heading() + "\n\n" + good_row + "\n", "line 2: expected a row of values, found a blank line"},
  };
  // Each case must be refused, and the problem must begin with the given text; rfind at position 0
  // is a prefix test, so the message may say more after it. 1e999 overflows a double and is
  // refused like "x", and a blank line counts as an error when a row follows it.
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(parse_summary_text(c.text, &problem)) << c.text;
    EXPECT_EQ(problem.rfind(c.problem, 0), 0U) << problem;
  }
}

// Reads the whole golden file byte for byte, line ends included.
std::string golden_text() {
  std::ifstream in(DREVIK_GOLDEN_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ResultsFile, ReadsTheGoldenFile) {
  std::string problem;
  const auto table = parse_results_text(golden_text(), &problem);
  ASSERT_TRUE(table) << problem;
  EXPECT_EQ(table->condition_lines[1], " Tube potential =  150.0 [kV]");
  EXPECT_TRUE(is_results_heading_line(table->heading_line));
  // The golden file holds 300 rows; the first bin value is written ".5" and the last reads 150.
  ASSERT_EQ(table->rows.size(), 300U);
  EXPECT_EQ(table->rows.front()[0], 0.5);  // written "    .5"
  EXPECT_EQ(table->rows.back()[0], 150.0);
  double total = 0;
  for (const auto& row : table->rows) {
    for (int depth = 0; depth < kDepthCount; ++depth) {
      // Each row holds the bin value, one further field, then three fields per depth at p = 2 + 3
      // × depth: depth 0 uses fields 2, 3 and 4, and depth 5 uses 17, 18 and 19. The third of each
      // triple must equal the sum of the first two exactly.
      const std::size_t p = 2 + 3 * static_cast<std::size_t>(depth);
      EXPECT_EQ(row[p] + row[p + 1], row[p + 2]);
      total += row[p + 2];
    }
  }
  EXPECT_GT(total, 0.0);
}

// As the viewer reads: any line ends, rows split over lines or joined, blank lines between
// rows and after the last; a field of asterisks is a number too wide for its field.
TEST(ResultsFile, ReadsFieldsWhateverTheLinesLookLike) {
  std::string head;
  // Odd-numbered condition lines end in a lone "\r" and even ones in "\n", so a carriage return by
  // itself counts as a line end.
  for (int i = 1; i <= kConditionLineCount; ++i) head += "line " + std::to_string(i) + (i % 2 ? "\r" : "\n");
  head += "heading\r\n";
  std::string row1 = "0.5";
  std::string row2 = "1.0";
  for (int f = 2; f <= kResultsRowFields; ++f) {
    // Row 1 breaks after field 10, so field 11 starts on the next line after a space. Row 2 writes
    // its fields as "+N." and field 20 as ten asterisks.
    row1 += (f == 11 ? "\n " : ", ") + std::to_string(f);
    row2 += (f == 20 ? ",**********" : ",+" + std::to_string(f) + ".");
  }
  std::string problem;
  const auto table = parse_results_text(head + row1 + "\r\n\r\n" + row2 + "\n\n\r\n", &problem);
  ASSERT_TRUE(table) << problem;
  EXPECT_EQ(table->condition_lines[9], "line 10");
  EXPECT_EQ(table->heading_line, "heading");
  ASSERT_EQ(table->rows.size(), 2U);
  // Index 10 is field 11, the one moved to the next line; "+19." reads as 19, and the asterisk
  // field reads as NaN.
  EXPECT_EQ(table->rows[0][10], 11.0);
  EXPECT_EQ(table->rows[1][18], 19.0);
  EXPECT_TRUE(std::isnan(table->rows[1][19]));
}

TEST(ResultsFile, RefusesWhatIsNotAResultsFileNamingTheLine) {
  std::string head;
  // The head is eleven lines of "line\r\n": ten condition lines and a heading.
  for (int i = 1; i <= kConditionLineCount + 1; ++i) head += "line\r\n";
  std::string row = "0.5";
  for (int f = 2; f <= kResultsRowFields; ++f) row += ",0.";
  row += "\r\n";
  std::string many_rows;
  // many_rows holds kMaxResultsRows + 1 rows, one more than a file may have.
  for (int n = 0; n <= kMaxResultsRows; ++n) many_rows += row;
  const struct {
    std::string text;
    const char* problem;
  } cases[] = {
      {"", "line 1: expected 10 condition lines"},
      {"a\nb\nc\n", "line 4: expected 10 condition lines"},
      {head.substr(0, head.size() - 6), "line 11: expected the heading line"},
      {head + row + "1.0,2,3\r\n", "line 13: expected 20 numbers in the row of bin 2, found 3 and the end"},
      {head + row + row.substr(0, 10) + "x" + row.substr(10),
       "line 13: expected a number in field 4 of the row of bin 2, found \"x0.\""},
      {head + "0.5,1e999" + row.substr(6), "line 12: expected a number in field 2"},
      {head + "0.5,nan" + row.substr(6), "line 12: expected a number in field 2"},
      {head + "0.5,,0." + row.substr(9), "line 12: expected a number in field 2 of the row of bin 1, found \"\""},
      {head + "0.5,- 1" + row.substr(6), "line 12: expected a number in field 2"},
      {head + many_rows, "line 612: expected the end of the file after the row of bin 600, found another row"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(parse_results_text(c.text, &problem)) << c.text.substr(0, 200);
    EXPECT_EQ(problem.rfind(c.problem, 0), 0U) << problem;
  }
}

TEST(RunConditionsFacts, TheDefaultFieldStartsTheKnownNumberOfHistories) {
  // pi x 5^2 x 1e6 with the engine's single-precision pi.
  const float count = field_photon_count(static_cast<float>(kDefaultConditions.field_diameter_cm),
                                         static_cast<float>(kDefaultConditions.photons_per_cm2));
  // 78539800 is the float nearest pi × 25 × 1e6 ≈ 78539816; floats near this size are 8 apart,
  // hence the tolerance.
  EXPECT_NEAR(count, 78539800.0F, 8.0F);
  // A zero field diameter starts no histories at all.
  EXPECT_EQ(field_photon_count(0.0F, 1e6F), 0.0F);
}

}  // namespace
}  // namespace drevik::common
