/*
 * Writes a ResponseLibrary to an HDF5 file, reads one back with checks, and compares a loaded
 * library with a run's engine version, data file checksums and geometry. Writing builds the whole
 * file in memory through HDF5's core driver with the Writer helpers, then hands the byte image to
 * write_file_replacing. Reading opens the file only after open_regular_input accepts it, then
 * checks format name, version, shapes and values through Reader, which throws InputError. Handle
 * closes HDF5 identifiers on scope exit, and silence_hdf5 runs first in both directions so HDF5
 * prints nothing itself. Data file checksums are SHA-256 over the whole file, in hex.
 */
#include "io/library_file.h"

#include <hdf5.h>
#include <nettle/sha2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "foundation/errors.h"
#include "io/atomic_file.h"
#include "io/data_files.h"
#include "io/input_file.h"

namespace drevik {

namespace {

// Checked on read: a file whose root attribute 'format' differs is refused as not a response
// library, and any other format_version is refused.
constexpr const char* kFormatName = "drevik response library";
constexpr int kFormatVersion = 1;
// Deflate level of the tables: level 1 gives most of the gain (a bin scores nothing above its
// own energy, so half of every table is zeros) at a fraction of the time of higher levels.
constexpr unsigned kDeflateLevel = 1;
// The counters' columns in /geometry: centre (x, y, depth) and radius, cm.
constexpr const char* kCounterColumns[] = {"counter_x_cm", "counter_y_cm", "counter_depth_cm", "counter_radius_cm"};
// Data files are read whole for their checksum; none is near this.
constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

// Two lowercase hex digits per byte, high nibble first, so 0xA3 gives 'a3' and the 32-byte digest
// gives a 64-character string.
std::string hex_digest(const std::uint8_t* digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < SHA256_DIGEST_SIZE; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

// An HDF5 identifier closed when it goes out of scope.
class Handle {
 public:
  // Takes ownership of id together with the HDF5 function that closes that kind of identifier; a
  // negative id, as HDF5 returns on failure, is held but never closed.
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // The moved-from handle is set to -1 so only the new one closes the identifier; this is what
  // lets group() and utf8_string_type() return a Handle.
  Handle(Handle&& other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  [[nodiscard]] hid_t get() const { return id_; }
  [[nodiscard]] bool valid() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// HDF5 prints its error stack itself unless told not to; the engine gives its own messages.
void silence_hdf5() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

// A variable-length UTF-8 string type, used both to write text attributes and to read them back,
// so the written and read layouts match.
Handle utf8_string_type() {
  Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  H5Tset_size(type.get(), H5T_VARIABLE);
  H5Tset_cset(type.get(), H5T_CSET_UTF8);
  return type;
}

// ---- Writing ---------------------------------------------------------------------------

class Writer {
 public:
  explicit Writer(std::string name) : name_(std::move(name)) {}

  // Every HDF5 write step passes its success through here, turning a failure into WriteError with
  // the file name and what was being written.
  void check(bool ok, const std::string& what) const {
    if (!ok) throw WriteError(name_, "HDF5 could not write " + what);
  }

  // A scalar variable-length string attribute; HDF5 takes the address of a char pointer for such a
  // type, hence &text.
  void attribute(hid_t where, const char* name, const std::string& value) const {
    const Handle type = utf8_string_type();
    const Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attr(H5Acreate2(where, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    const char* text = value.c_str();
    check(attr.valid() && H5Awrite(attr.get(), type.get(), &text) >= 0, name);
  }

  template <class T>
  void attribute(hid_t where, const char* name, hid_t file_type, hid_t memory_type, T value) const {
    const Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attr(H5Acreate2(where, name, file_type, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    check(attr.valid() && H5Awrite(attr.get(), memory_type, &value) >= 0, name);
  }

  // A table of doubles or 64-bit integers; compressed in chunks of one source bin when large.
  void dataset(hid_t where, const char* name, hid_t file_type, hid_t memory_type, const std::vector<hsize_t>& dims,
               const void* data) const {
    const Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5Sclose);
    const Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    hsize_t elements = 1;
    for (const hsize_t d : dims) elements *= d;
    // Only tables of rank two or more with at least 4096 elements are chunked, one row of the
    // first dimension per chunk: dims {20, 5000} are stored as 20 chunks of 1 x 5000, shuffled
    // then deflated. Smaller or one-dimensional tables stay contiguous and unfiltered.
    if (dims.size() >= 2 && dims[0] > 0 && elements >= 4096) {
      std::vector<hsize_t> chunk = dims;
      chunk[0] = 1;
      H5Pset_chunk(properties.get(), static_cast<int>(chunk.size()), chunk.data());
      H5Pset_shuffle(properties.get());
      H5Pset_deflate(properties.get(), kDeflateLevel);
    }
    const Handle set(H5Dcreate2(where, name, file_type, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
                     H5Dclose);
    // An empty table is created but not written, since there is no data to pass.
    check(set.valid() && (elements == 0 || H5Dwrite(set.get(), memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0),
          name);
  }

  Handle group(hid_t where, const char* name) const {
    Handle g(H5Gcreate2(where, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    check(g.valid(), name);
    return g;
  }

 private:
  std::string name_;
};

// ---- Reading ---------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(std::string name) : name_(std::move(name)) {}

  // Every check in reading ends here, as InputError naming the file.
  [[noreturn]] void fail(const std::string& what) const { throw InputError(name_, 0, what); }

  // Only a variable-length string attribute is accepted; a fixed-length string or a number is
  // refused as 'not a text' before any read.
  std::string string_attribute(hid_t where, const char* name) const {
    const Handle attr(H5Aopen(where, name, H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) fail(std::string("the attribute '") + name + "' is missing");
    const Handle stored(H5Aget_type(attr.get()), H5Tclose);
    if (H5Tget_class(stored.get()) != H5T_STRING || H5Tis_variable_str(stored.get()) <= 0)
      fail(std::string("the attribute '") + name + "' is not a text");
    const Handle type = utf8_string_type();
    char* text = nullptr;
    if (H5Aread(attr.get(), type.get(), &text) < 0 || text == nullptr)
      fail(std::string("the attribute '") + name + "' cannot be read");
    std::string value(text);
    // The text was allocated by HDF5 during H5Aread, so it is released through HDF5 once copied.
    H5free_memory(text);
    return value;
  }

  template <class T>
  T number_attribute(hid_t where, const char* name, hid_t memory_type) const {
    const Handle attr(H5Aopen(where, name, H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) fail(std::string("the attribute '") + name + "' is missing");
    const Handle space(H5Aget_space(attr.get()), H5Sclose);
    T value{};
    // An attribute holding more than one value is refused; a single stored value of another
    // numeric type is converted by H5Aread to memory_type.
    if (H5Sget_simple_extent_npoints(space.get()) != 1 || H5Aread(attr.get(), memory_type, &value) < 0)
      fail(std::string("the attribute '") + name + "' is not one number");
    return value;
  }

  // A table of exactly these dimensions, converted to the memory type.
  void dataset(hid_t where, const char* name, hid_t memory_type, const std::vector<hsize_t>& dims, void* data) const {
    const Handle set(H5Dopen2(where, name, H5P_DEFAULT), H5Dclose);
    if (!set.valid()) fail(std::string("the table '") + name + "' is missing");
    const Handle space(H5Dget_space(set.get()), H5Sclose);
    const int rank = H5Sget_simple_extent_ndims(space.get());
    // A negative rank leaves stored empty, which differs from any non-empty dims, so the shape
    // check fails.
    std::vector<hsize_t> stored(static_cast<std::size_t>(std::max(rank, 0)));
    if (rank >= 0) H5Sget_simple_extent_dims(space.get(), stored.data(), nullptr);
    if (stored != dims) {
      std::string expected;
      // The expected shape reads, e.g., '20 x 5000' for dims {20, 5000}.
      for (const hsize_t d : dims) expected += (expected.empty() ? "" : " x ") + std::to_string(d);
      fail(std::string("the table '") + name + "' does not have the expected shape " + expected);
    }
    hsize_t elements = 1;
    for (const hsize_t d : dims) elements *= d;
    if (elements > 0 && H5Dread(set.get(), memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0)
      fail(std::string("the table '") + name + "' cannot be read");
  }

  Handle group(hid_t where, const char* name) const {
    Handle g(H5Gopen2(where, name, H5P_DEFAULT), H5Gclose);
    if (!g.valid()) fail(std::string("the group '") + name + "' is missing");
    return g;
  }

 private:
  std::string name_;
};

template <class T>
bool all_finite(const std::vector<T>& values) {
  for (const T v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// SHA-256 of the bytes as they stand, with no line-ending or encoding change, as 64 lowercase hex
// digits.
std::string text_sha256(const std::string& text) {
  sha256_ctx context{};
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return hex_digest(digest.data());
}

std::string file_sha256(const std::filesystem::path& file) {
  // The whole data file is read under the 64 MiB bound; InputError when it cannot be read or is
  // larger.
  return text_sha256(read_regular_file(file, kMaxDataFileBytes, "data file"));
}

// One (name, checksum) pair per data file in kDataFileNames order; the first file that cannot be
// located or read ends the call with an exception.
std::vector<std::pair<std::string, std::string>> data_file_checksums() {
  std::vector<std::pair<std::string, std::string>> checksums;
  for (const char* name : kDataFileNames) checksums.emplace_back(name, file_sha256(locate_data_file(name)));
  return checksums;
}

void write_library_file(const std::filesystem::path& file, const ResponseLibrary& library) {
  silence_hdf5();
  const Writer w(file.string());
  // Built in memory (HDF5's core driver, no backing file), then written whole by the engine's
  // own all-or-nothing writer.
  const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  // 16 MiB is the step by which the in-memory file grows; backing store 0 means closing writes
  // nothing to disk, so the name 'library.h5' below never becomes a file.
  w.check(H5Pset_fapl_core(access.get(), std::size_t{16} << 20, 0) >= 0, "the file in memory");
  // Declared outside the block so the bytes outlive the HDF5 file, which is closed at the block's
  // end before the image is written.
  std::vector<char> image;
  {
    const Handle h5(H5Fcreate("library.h5", H5F_ACC_TRUNC, H5P_DEFAULT, access.get()), H5Fclose);
    w.check(h5.valid(), "the file in memory");
    const hid_t root = h5.get();
    w.attribute(root, "format", kFormatName);
    w.attribute(root, "format_version", H5T_STD_I32LE, H5T_NATIVE_INT, kFormatVersion);
    w.attribute(root, "engine_version", library.provenance.engine_version);
    w.attribute(root, "seed", H5T_STD_U64LE, H5T_NATIVE_UINT64, library.provenance.seed);
    w.attribute(root, "build_cpu_seconds", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, library.provenance.build_cpu_seconds);

    const Handle geometry = w.group(root, "geometry");
    w.attribute(geometry.get(), "field_diameter_cm", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE,
                library.geometry.field_diameter_cm);
    w.attribute(geometry.get(), "phantom_code", H5T_STD_I32LE, H5T_NATIVE_INT, library.geometry.phantom_code);
    // Four parallel columns, one entry per counter in the counters' order; zero counters give
    // empty columns, created but not written.
    std::vector<double> columns[4];
    for (const LibraryCounter& counter : library.geometry.counters) {
      columns[0].push_back(counter.x_cm);
      columns[1].push_back(counter.y_cm);
      columns[2].push_back(counter.depth_cm);
      columns[3].push_back(counter.radius_cm);
    }
    const std::vector<hsize_t> counter_dims = {columns[0].size()};
    for (std::size_t i = 0; i < std::size(kCounterColumns); ++i)
      w.dataset(geometry.get(), kCounterColumns[i], H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, counter_dims, columns[i].data());

    const Handle data_files = w.group(root, "data_files");
    // One string attribute per stored checksum, named after its data file.
    for (const auto& [name, checksum] : library.provenance.data_checksums)
      w.attribute(data_files.get(), name.c_str(), checksum);

    const auto n = static_cast<hsize_t>(library.bin_count);
    const Handle bins = w.group(root, "source_bins");
    std::vector<double> energies;
    // Bins are numbered from 1, and histories is written from its element 1 to match, n values in
    // all.
    for (int bin = 1; bin <= library.bin_count; ++bin) energies.push_back(bin_energy_kev(bin));
    w.dataset(bins.get(), "energy_kev", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, {n}, energies.data());
    w.dataset(bins.get(), "histories", H5T_STD_I64LE, H5T_NATIVE_INT64, {n}, library.histories.data() + 1);

    const Handle response = w.group(root, "response");
    const auto counters = static_cast<hsize_t>(library.counter_count());
    // mean and variance are bin by cell; the moment tables are bin by counter by moment, and bin
    // by counter by moment by moment, each laid over the flat vector in row-major order.
    const auto cells = static_cast<hsize_t>(library.layout().cell_count());
    w.dataset(response.get(), "mean", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, {n, cells}, library.mean.data());
    w.dataset(response.get(), "variance", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, {n, cells}, library.variance.data());
    w.dataset(response.get(), "moment_mean", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, {n, counters, hsize_t{kMomentCount}},
              library.moment_mean.data());
    w.dataset(response.get(), "moment_covariance", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE,
              {n, counters, hsize_t{kMomentCount}, hsize_t{kMomentCount}}, library.moment_covariance.data());

    // The flush puts all objects into the image before its size is asked.
    w.check(H5Fflush(root, H5F_SCOPE_GLOBAL) >= 0, "the file in memory");
    // Called first with no buffer to learn the size, then again to copy; the second call must
    // return the same size.
    const ssize_t size = H5Fget_file_image(root, nullptr, 0);
    w.check(size > 0, "the file in memory");
    image.resize(static_cast<std::size_t>(size));
    w.check(H5Fget_file_image(root, image.data(), image.size()) == size, "the file in memory");
  }
  // Reached only after every HDF5 step above succeeded, since each check throws; the target file
  // is not touched before this call.
  write_file_replacing(file, std::string_view(image.data(), image.size()));
}

ResponseLibrary read_library_file(const std::filesystem::path& file) {
  silence_hdf5();
  const Reader r(file.string());
  std::string problem;
  {
    // The probe refuses a folder, FIFO or device before HDF5 opens the name, and closes at the
    // block's end.
    std::ifstream probe = open_regular_input(file, problem);
    if (!problem.empty()) r.fail(problem);
  }
  if (H5Fis_hdf5(file.c_str()) <= 0) r.fail("not an HDF5 file");
  const Handle h5(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!h5.valid()) r.fail("the HDF5 file cannot be opened");
  const hid_t root = h5.get();
  // H5Aexists is asked first so a file without the attribute reports 'not a response library'
  // rather than a missing attribute.
  if (H5Aexists(root, "format") <= 0 || r.string_attribute(root, "format") != kFormatName)
    r.fail(std::string("not a response library (no attribute format = '") + kFormatName + "')");
  const int version = r.number_attribute<int>(root, "format_version", H5T_NATIVE_INT);
  if (version != kFormatVersion)
    r.fail("library format version " + std::to_string(version) + ", expected " + std::to_string(kFormatVersion));

  ResponseLibrary library;
  library.provenance.engine_version = r.string_attribute(root, "engine_version");
  library.provenance.seed = r.number_attribute<std::uint64_t>(root, "seed", H5T_NATIVE_UINT64);
  library.provenance.build_cpu_seconds = r.number_attribute<double>(root, "build_cpu_seconds", H5T_NATIVE_DOUBLE);

  const Handle geometry = r.group(root, "geometry");
  library.geometry.field_diameter_cm =
      r.number_attribute<double>(geometry.get(), "field_diameter_cm", H5T_NATIVE_DOUBLE);
  library.geometry.phantom_code = r.number_attribute<int>(geometry.get(), "phantom_code", H5T_NATIVE_INT);
  {
    const Handle set(H5Dopen2(geometry.get(), "counter_depth_cm", H5P_DEFAULT), H5Dclose);
    if (!set.valid()) r.fail("the table 'counter_depth_cm' is missing");
    const Handle space(H5Dget_space(set.get()), H5Sclose);
    const hssize_t count = H5Sget_simple_extent_npoints(space.get());
    // The counter count is taken from counter_depth_cm; all four columns must then have exactly
    // this length, since Reader::dataset checks the shape.
    if (count < kDepthCount || count > static_cast<hssize_t>(kDepthCount + kMaxExtraCounters))
      r.fail("the library must have " + std::to_string(kDepthCount) + " to " +
             std::to_string(kDepthCount + kMaxExtraCounters) + " counters");
    std::vector<double> columns[4];
    for (std::size_t i = 0; i < std::size(kCounterColumns); ++i) {
      columns[i].resize(static_cast<std::size_t>(count));
      r.dataset(geometry.get(), kCounterColumns[i], H5T_NATIVE_DOUBLE, {columns[i].size()}, columns[i].data());
    }
    for (std::size_t c = 0; c < columns[0].size(); ++c)
      library.geometry.counters.push_back({columns[0][c], columns[1][c], columns[2][c], columns[3][c]});
  }

  const Handle data_files = r.group(root, "data_files");
  // Only the names in kDataFileNames are read, in that order; any other attribute in the group is
  // ignored.
  for (const char* name : kDataFileNames) {
    if (H5Aexists(data_files.get(), name) <= 0) r.fail(std::string("no checksum of the data file ") + name);
    library.provenance.data_checksums.emplace_back(name, r.string_attribute(data_files.get(), name));
  }

  const Handle bins = r.group(root, "source_bins");
  int bin_count = 0;
  {
    const Handle set(H5Dopen2(bins.get(), "histories", H5P_DEFAULT), H5Dclose);
    if (!set.valid()) r.fail("the table 'histories' is missing");
    const Handle space(H5Dget_space(set.get()), H5Sclose);
    const hssize_t count = H5Sget_simple_extent_npoints(space.get());
    // The bin count comes from the length of histories; mean, variance and the moment tables must
    // then have that many rows.
    if (count < 1 || count > kEnergyBinCount)
      r.fail("the library must have 1 to " + std::to_string(kEnergyBinCount) + " source bins");
    bin_count = static_cast<int>(count);
  }
  // Sized after the counters are read and before any table is read into the library's vectors.
  library.resize(bin_count);
  const auto n = static_cast<hsize_t>(bin_count);
  // Read from element 1 on, as in write_library_file.
  r.dataset(bins.get(), "histories", H5T_NATIVE_INT64, {n}, library.histories.data() + 1);
  for (const std::int64_t h : library.histories)
    if (h < 0) r.fail("a source bin has a negative number of histories");
  const Handle response = r.group(root, "response");
  const auto counters = static_cast<hsize_t>(library.counter_count());
  const auto cells = static_cast<hsize_t>(library.layout().cell_count());
  r.dataset(response.get(), "mean", H5T_NATIVE_DOUBLE, {n, cells}, library.mean.data());
  r.dataset(response.get(), "variance", H5T_NATIVE_DOUBLE, {n, cells}, library.variance.data());
  r.dataset(response.get(), "moment_mean", H5T_NATIVE_DOUBLE, {n, counters, hsize_t{kMomentCount}},
            library.moment_mean.data());
  r.dataset(response.get(), "moment_covariance", H5T_NATIVE_DOUBLE,
            {n, counters, hsize_t{kMomentCount}, hsize_t{kMomentCount}}, library.moment_covariance.data());
  if (!all_finite(library.mean) || !all_finite(library.moment_mean) || !all_finite(library.moment_covariance))
    r.fail("the response tables hold a value that is not a finite number");
  for (const double v : library.variance)
    if (!(v >= 0.0 && std::isfinite(v))) r.fail("the variance table holds a value that is negative or not finite");
  return library;
}

// Empty when the library fits the run; otherwise the first difference found, checked in this
// order: engine version, checksums, field diameter, phantom code, counter count, then each
// counter.
std::string library_mismatch(const ResponseLibrary& library, const LibraryGeometry& geometry,
                             const std::string& engine_version,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums) {
  if (library.provenance.engine_version != engine_version)
    return "built by engine version " + library.provenance.engine_version + ", this is " + engine_version;
  // Each of the run's checksums must be stored under the same name with the same value; stored
  // checksums the run lacks are ignored.
  for (const auto& [name, checksum] : data_checksums) {
    bool found = false;
    for (const auto& [stored_name, stored] : library.provenance.data_checksums) {
      if (stored_name != name) continue;
      found = true;
      if (stored != checksum) return "built from another " + name + " (its SHA-256 differs from the run's)";
    }
    if (!found) return "holds no checksum of " + name;
  }
  const LibraryGeometry& own = library.geometry;
  char text[320];
  // Compared exactly, with no tolerance, so 20.0 cm and 20.000001 cm differ.
  if (own.field_diameter_cm != geometry.field_diameter_cm) {
    std::snprintf(text, sizeof text, "built for a field of %g cm, the run has %g cm", own.field_diameter_cm,
                  geometry.field_diameter_cm);
    return text;
  }
  if (own.phantom_code != geometry.phantom_code) {
    std::snprintf(text, sizeof text, "built for phantom %d, the run has phantom %d", own.phantom_code,
                  geometry.phantom_code);
    return text;
  }
  if (own.counters.size() != geometry.counters.size()) {
    return "built for another counter set than the run's (" + std::to_string(own.counters.size()) +
           " counters, the run has " + std::to_string(geometry.counters.size()) + ")";
  }
  for (std::size_t i = 0; i < own.counters.size(); ++i) {
    const LibraryCounter& a = own.counters[i];
    const LibraryCounter& b = geometry.counters[i];
    // Counters are matched by position, so the same set in another order is a mismatch.
    if (a == b) continue;
    // Counters are numbered from 1 in the message; text longer than 319 characters is cut off by
    // snprintf.
    std::snprintf(text, sizeof text,
                  "built for another counter set than the run's (counter %zu at (%g, %g, %g) cm, radius %g cm; the "
                  "run's at (%g, %g, %g) cm, radius %g cm)",
                  i + 1, a.x_cm, a.y_cm, a.depth_cm, a.radius_cm, b.x_cm, b.y_cm, b.depth_cm, b.radius_cm);
    return text;
  }
  return "";
}

}  // namespace drevik
