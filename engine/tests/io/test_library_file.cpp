// Response library files: written and read back exactly, refused when they are no library,
// and compared with what a run needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/data_files.h"
#include "io/library_file.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// Builds a three-bin library with one extra counter and filled provenance. The seed is the largest
// unsigned 64-bit value, so a round trip through a signed or floating type would change it.
ResponseLibrary small_library() {
  ResponseLibrary library;
  CounterList extra = {{"a", 3.0, -2.0, 7.5, 1.0}};
  library.geometry = {10.0, 1, library_counters(CounterGeometry(extra))};
  library.resize(3);
  library.provenance = {"0.1", data_file_checksums(), 18446744073709551615ULL, 12.5};
  library.histories = {0, 4000, 0, 70000};
  // A fixed seed gives the same values on each run. Random doubles in [0, 3) use all their bits,
  // so the exact EXPECT_EQ checks below show that the file stores doubles without rounding.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> value(0.0, 3.0);
  // Each loop fills every element of the array at whatever length the resize above gave it.
  for (double& v : library.mean) v = value(random);
  for (double& v : library.variance) v = value(random);
  for (double& v : library.moment_mean) v = value(random);
  for (double& v : library.moment_covariance) v = value(random);
  return library;
}

TEST(LibraryFile, ReadsBackWhatWasWritten) {
  const ScratchFolder folder;
  const ResponseLibrary written = small_library();
  // The write and read go through a real file in the scratch folder, and every field is then
  // compared one by one.
  write_library_file(folder.path() / "lib.h5", written);
  const ResponseLibrary read = read_library_file(folder.path() / "lib.h5");
  EXPECT_EQ(read.geometry, written.geometry);
  EXPECT_EQ(read.provenance.engine_version, written.provenance.engine_version);
  EXPECT_EQ(read.provenance.data_checksums, written.provenance.data_checksums);
  EXPECT_EQ(read.provenance.seed, written.provenance.seed);
  EXPECT_EQ(read.provenance.build_cpu_seconds, written.provenance.build_cpu_seconds);
  EXPECT_EQ(read.bin_count, 3);
  EXPECT_EQ(read.histories, written.histories);
  EXPECT_EQ(read.mean, written.mean);
  EXPECT_EQ(read.variance, written.variance);
  EXPECT_EQ(read.moment_mean, written.moment_mean);
  EXPECT_EQ(read.moment_covariance, written.moment_covariance);
  // After the write has finished, no temporary file may be left beside the library.
  EXPECT_FALSE(drevik::testing::has_temporary_file(folder.path()));
}

// The three names are content that is not HDF5, a directory with an .h5 name, and a path that does
// not exist. Each refusal must be an InputError whose message names the file.
TEST(LibraryFile, RefusesWhatIsNoLibrary) {
  const ScratchFolder folder;
  folder.write("text.h5", "not HDF5 at all\n");
  std::filesystem::create_directory(folder.path() / "folder.h5");
  for (const char* name : {"text.h5", "folder.h5", "missing.h5"}) {
    try {
      read_library_file(folder.path() / name);
      ADD_FAILURE() << name << " was read";
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

// With the library's own geometry, version and checksums, library_mismatch returns an empty
// string. Each case then changes one thing and expects a message that names it.
TEST(LibraryFile, SaysWhyALibraryDoesNotFitARun) {
  const ResponseLibrary library = small_library();
  const auto checksums = data_file_checksums();
  EXPECT_EQ(library_mismatch(library, library.geometry, "0.1", checksums), "");
  auto other_data = checksums;
  // Only the checksum at index 1 changes. The expected text "another water.dat" shows that the
  // message names the data file from its entry in the checksum list.
  other_data[1].second = std::string(64, '0');
  LibraryGeometry wider = library.geometry;
  wider.field_diameter_cm = 12.0;
  LibraryGeometry tissue = library.geometry;
  tissue.phantom_code = 2;
  LibraryGeometry deeper = library.geometry;
  // Moving one counter deeper is reported as another counter set, not as a difference in field or
  // phantom.
  deeper.counters.back().depth_cm = 25.0;
  const struct {
    LibraryGeometry geometry;
    std::string version;
    std::vector<std::pair<std::string, std::string>> data;
    const char* expected;
  } cases[] = {{library.geometry, "0.2", checksums, "engine version 0.1, this is 0.2"},
               {library.geometry, "0.1", other_data, "another water.dat"},
               {wider, "0.1", checksums, "field of 10 cm, the run has 12 cm"},
               {tissue, "0.1", checksums, "phantom 1, the run has phantom 2"},
               {deeper, "0.1", checksums, "another counter set"}};
  for (const auto& c : cases) {
    const std::string problem = library_mismatch(library, c.geometry, c.version, c.data);
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

// This checks the standard SHA-256 test vector for "abc", so data checksums are plain SHA-256 in
// lowercase hex.
TEST(LibraryFile, ChecksumsAreSha256) {
  // FIPS 180-2, appendix B.1.
  EXPECT_EQ(text_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace drevik
