// The counter-file reader: its layouts, every refusal with its line, and files that are no
// counter file at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/counter_file.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// The first text carries a UTF-8 byte order mark, CR LF line ends, padded heading names in a
// shuffled order, an empty radius, a blank line and '#' comment lines. Only the two data rows
// become counters. Names keep their inner space, and numbers may be signed or written with an
// exponent.
TEST(CounterFile, ReadsTheHeadingInAnyOrderAndTheRadiusWhenGiven) {
  const CounterList counters = parse_counter_text(
      "\xEF\xBB\xBF# counters of a profile\r\n"
      " depth_cm , name ,x_cm,y_cm,radius_cm\r\n"
      "10, axis, 0, 0,\r\n"
      "\r\n"
      "# off the axis\r\n"
      "10,off axis,+3.5,-1e-1,1.25\r\n",
      "c.csv");
  ASSERT_EQ(counters.size(), 2U);
  EXPECT_EQ(counters[0].name, "axis");
  EXPECT_EQ(counters[0].radius_cm, 0.5);  // empty: the six's radius
  EXPECT_EQ(counters[1].name, "off axis");
  EXPECT_EQ(counters[1].x_cm, 3.5);
  EXPECT_EQ(counters[1].y_cm, -0.1);
  EXPECT_EQ(counters[1].depth_cm, 10.0);
  EXPECT_EQ(counters[1].radius_cm, 1.25);
  // With no radius_cm column at all, the radius falls back to the same 0.5 as an empty field.
  EXPECT_EQ(parse_counter_text("name,x_cm,y_cm,depth_cm\nz,0,0,0\n", "c.csv")[0].radius_cm, 0.5);
}

TEST(CounterFile, RefusesWhatIsNoCounterSetNamingTheLine) {
  const std::string heading = "name,x_cm,y_cm,depth_cm\n";
  std::string too_many = heading;
  for (std::size_t i = 0; i <= kMaxExtraCounters; ++i) too_many += "c" + std::to_string(i) + ",0,0,1\n";
  const struct {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"", 0, "expected a heading"},
      {"# only a comment\n\n", 0, "expected a heading"},
      {heading, 0, "at least one counter"},
      {"name,x_cm,depth_cm\na,0,1\n", 1, "no column y_cm"},
      {"name,x_cm,y_cm,depth_cm,colour\n", 1, "found the column \"colour\""},
      {"name,x_cm,y_cm,depth_cm,x_cm\n", 1, "twice"},
      {heading + "a,0,0\n", 2, "expected 4 comma-separated fields"},
      {heading + "a,0,zero,1\n", 2, "number in cm in the column y_cm, found \"zero\""},
      {heading + "a,0,0,\n", 2, "column depth_cm"},
      {"name,x_cm,y_cm,depth_cm,radius_cm\na,0,0,1,big\n", 2, "column radius_cm"},
      {heading + "a,0,0,1\n# gap\nb,0,0,2\na,1,1,3\n", 5, "\"a\" already on line 2"},
      {heading + "a,0,0,-1\n", 2, "depth_cm from 0"},
      {heading + "a,0,0,31\n", 2, "depth_cm from 0"},
      {heading + "a,25,20,10\n", 2, "within 30 cm"},
      {heading + "a,0,0,nan\n", 2, "finite"},
      {heading + "a,0,0,1e999\n", 2, "finite"},
      {"name,x_cm,y_cm,depth_cm,radius_cm\na,0,0,1,0\n", 2, "radius_cm above 0"},
      {"name,x_cm,y_cm,depth_cm,radius_cm\na,0,0,1,-2\n", 2, "radius_cm above 0"},
      {heading + ",0,0,1\n", 2, "empty"},
      {heading + "a\"b,0,0,1\n", 2, "double quotes"},
      {too_many, static_cast<int>(kMaxExtraCounters) + 2, "at most 2000 counters"},
  };
  // A case that parses without throwing fails the test, and the first 80 characters of its text
  // show which case it was.
  for (const auto& c : cases) {
    try {
      parse_counter_text(c.text, "c.csv");
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
    } catch (const InputError& error) {
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_EQ(error.file(), "c.csv");
      // Only a fragment is matched, so a message may word the rest freely as long as it keeps the
      // fragment.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// The regular file is read, but both a path that does not exist and the folder itself are refused.
// Each refusal names the path exactly as it was given and mentions a counter file.
TEST(CounterFile, ReadsOnlyARegularFile) {
  const ScratchFolder folder;
  folder.write("c.csv", "name,x_cm,y_cm,depth_cm\nten,0,0,10\n");
  EXPECT_EQ(read_counter_file(folder.path() / "c.csv").size(), 1U);
  for (const std::filesystem::path& file : {folder.path() / "missing.csv", folder.path()}) {
    try {
      read_counter_file(file);
      ADD_FAILURE() << "read " << file;
    } catch (const InputError& error) {
      EXPECT_EQ(error.file(), file.string());
      EXPECT_NE(std::string(error.what()).find("counter file"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace drevik
