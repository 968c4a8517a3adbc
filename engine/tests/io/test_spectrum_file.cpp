// The spectrum-file reader: the layouts of spectrum codes' and spreadsheets' text exports, every
// refusal with its line, and files that are no spectrum at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "io/spectrum_file.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// Every parse here is made under the file name "s.txt", so each refusal's file() must come back as
// exactly that name.
std::vector<SpectrumPoint> parsed(const std::string& text) { return parse_spectrum_text(text, "s.txt"); }

TEST(SpectrumFile, ReadsTheLayoutsOfTextExports) {
  const struct {
    const char* what;
    std::string text;
  } layouts[] = {
      {"comment lines and semicolons, CR LF, byte-order mark",
       "\xEF\xBB\xBF# spectrum export\r\n# Energy [keV]; Fluence [1/keV/cm2]\r\n  10.25 ;  0.0\r\n"
       "20.0;1.5e+03\r\n\r\n30.00;  +2E3\r\n"},
      {"commas and a heading line", "energy_kev,fluence\n10.25,0\n20,1500\n30,2000,\n"},
      {"tabs and blanks, comments between the points", "10.25\t0\n# a note\n  20\t \t1.5e3\n30   2000.0\n"},
  };
  // All three layouts must yield the same three points. For example, "1.5e+03", "1.5e3" and "1500"
  // all read as 1500, and "+2E3" reads as 2000. The trailing comma after "30,2000" is still
  // accepted, and the heading "energy_kev,fluence" is skipped rather than read as a point.
  for (const auto& layout : layouts) {
    const std::vector<SpectrumPoint> points = parsed(layout.text);
    ASSERT_EQ(points.size(), 3U) << layout.what;
    EXPECT_EQ(points[0].energy_kev, 10.25) << layout.what;
    EXPECT_EQ(points[0].fluence_per_kev, 0.0) << layout.what;
    EXPECT_EQ(points[1].fluence_per_kev, 1500.0) << layout.what;
    EXPECT_EQ(points[2].energy_kev, 30.0) << layout.what;
    EXPECT_EQ(points[2].fluence_per_kev, 2000.0) << layout.what;
  }
}

TEST(SpectrumFile, RefusesWhatIsNoSpectrumNamingTheLine) {
  const struct {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"# only\n10 1\n", 0, "at least two points"},
      {"", 0, "found 0"},
      {"10 1\n20 2\n20 3\n", 3, "rise from line to line, found 20 keV after 20 keV"},
      {"10 1\n20 2\n15 3\n", 3, "found 15 keV after 20 keV"},
      {"-1 1\n20 2\n", 1, "not negative"},
      {"10 1\n20 -2\n", 2, "not negative"},
      {"10 1\n20 nan\n", 2, "finite"},
      {"10 1\n20 inf\n", 2, "finite"},
      {"10 1\n20 1e400\n", 2, "finite"},
      {"10 1\n200 1\n300.5 0\n", 3, "300.5 keV is above the top of the energy grid, 300 keV"},
      {"# x\n10 0\n\n20 0\n", 0, "found 0 on every line from line 2 to line 4"},
      {"10 1\n20 2 3\n", 2, "two numbers"},
      {"10 1\n20\n", 2, "two numbers"},
      {"10 1\n20,,2\n", 2, "two numbers"},
      {"10 1\n20 2x\n", 2, "two numbers"},
      {"energy fluence\nkeV per_keV\n10 1\n", 2, "two numbers"},  // one heading line only
      {"10 1\n20 2\nend\n", 3, "found \"end\""},
      {"10 1\n" + std::string(kMaxLineBytes + 1, '2') + "\n", 2, "longer than"},
  };
  // The three checks on an InputError are the line number, the file name, and a fragment of the
  // message found by substring search.
  for (const auto& c : cases) {
    try {
      parsed(c.text);
      // ADD_FAILURE, unlike a fatal assertion, lets the loop go on, so every accepted case is
      // reported in one run.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
    } catch (const InputError& error) {
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_EQ(error.file(), "s.txt");
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Points given as numbers pass the same checks, the error's line being the point's place.
TEST(SpectrumPoints, AreCheckedAsAFilesLines) {
  // check_spectrum_points applies the file's checks to points already held as numbers. The label
  // "points" stands where a file name would be, and a point's 1-based place stands for its line:
  // in {10,1},{20,1},{15,1} the fault is reported at 3.
  const std::vector<SpectrumPoint> good = {{10, 0}, {20, 1.5}, {30, 2}};
  EXPECT_EQ(check_spectrum_points(good, "points").size(), 3U);
  const struct {
    std::vector<SpectrumPoint> points;
    int line;
    const char* message;
  } cases[] = {
      {{{10, 1}}, 0, "expected at least two points (pairs of two numbers, the energy in keV and the fluence per keV)"},
      {{{10, 0}, {20, 0}}, 0, "expected a fluence above 0 somewhere, found 0 at every point"},
      {{{10, 1}, {20, 1}, {15, 1}}, 3, "found 15 keV after 20 keV"},
      {{{10, 1}, {20, -1}}, 2, "not negative, found (20, -1)"},
      {{{10, 1}, {300.5, 1}}, 2, "above the top of the energy grid"},
  };
  // These cases check only the line and the message, not the file label.
  for (const auto& c : cases) {
    try {
      check_spectrum_points(c.points, "points");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const InputError& error) {
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Only a regular file within kMaxSpectrumFileBytes is read. The FIFO and the folder are refused as
// "no regular file", and a missing file as "cannot open".
TEST(SpectrumFile, ReadsOnlyRegularFilesOfBoundedSize) {
  const ScratchFolder folder;
  const auto path = folder.path();
  folder.write("good.txt", "10 0\n50 1\n");
  EXPECT_EQ(read_spectrum_file(path / "good.txt").size(), 2U);
  // ASSERT rather than EXPECT stops the test if no FIFO can be made, since the cases below rely on
  // it.
  ASSERT_EQ(mkfifo((path / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(path / "folder");
  // A file beyond the bound, made sparse so that the test writes next to nothing.
  folder.write("big.txt", "10 0\n");
  // Growing the file with resize_file leaves a hole past the five written bytes, so the size is
  // one byte over the bound with almost nothing on disk.
  std::filesystem::resize_file(path / "big.txt", kMaxSpectrumFileBytes + 1);
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"missing.txt", "cannot open"},  // a FIFO must not make the reader wait
               {"fifo", "no regular file"},
               {"folder", "no regular file"},
               {"big.txt", "at most 16 MB"}};
  for (const auto& c : cases) {
    try {
      read_spectrum_file(path / c.name);
      ADD_FAILURE() << "accepted " << c.name;
    } catch (const InputError& error) {
      // The error carries the full path as given, not only the last name part.
      EXPECT_EQ(error.file(), (path / c.name).string());
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace drevik
