/*
 * Opens a user-named file and reads it only when the opened descriptor is a regular file;
 * otherwise it reports the reason as text or as an InputError. open_regular opens without blocking
 * and checks the descriptor with fstat. read_whole builds on it to read the whole file under a
 * size bound, and the two read_regular_file overloads translate its ReadFailure into a message or
 * an exception. open_regular_input also uses open_regular, then reopens the same file as a stream
 * through that descriptor before closing it.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/errors.h"

namespace drevik {

namespace {

// The outcomes of open_regular and read_whole; none is success, and each other value maps to one
// message in the public functions.
enum class ReadFailure { none, cannot_open, folder, not_regular, too_large, cannot_read };

// Opens the file without waiting (a FIFO without a writer would block), checks on the open
// descriptor that it is a regular file, so a name swapped in between cannot slip through.
// Returns the descriptor (closed by the caller) or -1 with the failure.
int open_regular(const std::filesystem::path& path, ReadFailure& failure, struct stat& status) {
  failure = ReadFailure::none;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    failure = ReadFailure::cannot_open;
    return -1;
  }
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    // When fstat itself fails, the caller's zeroed status is not a folder, so the failure reads as
    // not_regular.
    failure = S_ISDIR(status.st_mode) ? ReadFailure::folder : ReadFailure::not_regular;
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// The whole of a regular file of at most max_bytes.
ReadFailure read_whole(const std::filesystem::path& path, std::size_t max_bytes, std::string& text,
                       std::size_t& found_bytes) {
  ReadFailure failure = ReadFailure::none;
  struct stat status {};
  const int descriptor = open_regular(path, failure, status);
  if (descriptor < 0) return failure;
  struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
  } closer{descriptor};
  // The size at open is the first bound check; a file that grows after this is caught by the loop
  // below.
  found_bytes = static_cast<std::size_t>(status.st_size);
  if (found_bytes > max_bytes) return ReadFailure::too_large;
  const int flags = ::fcntl(descriptor, F_GETFL);
  // O_NONBLOCK was needed only so the open could not hang; it is cleared now that the file is
  // known to be regular, so read blocks normally.
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return ReadFailure::cannot_read;
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A read cut short by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return ReadFailure::cannot_read;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > max_bytes) {
      // Zero tells the throwing read_regular_file to say 'more while it was read' instead of
      // giving a byte count.
      found_bytes = 0;  // it grew while read
      return ReadFailure::too_large;
    }
  }
  return ReadFailure::none;
}

}  // namespace

std::ifstream open_regular_input(const std::filesystem::path& path, std::string& problem) {
  problem.clear();
  ReadFailure failure = ReadFailure::none;
  struct stat status {};
  const int descriptor = open_regular(path, failure, status);
  if (descriptor < 0) {
    problem = failure == ReadFailure::folder        ? "a folder, not a file"
              : failure == ReadFailure::not_regular ? "not a regular file; a FIFO, socket or device is never read"
                                                    : "missing or unreadable";
    return {};
  }
  // The stream opens the very file checked, through the descriptor's name in /proc; where
  // there is no /proc, by its own name.
  std::ifstream stream("/proc/self/fd/" + std::to_string(descriptor), std::ios::binary);
  if (!stream.is_open()) stream.open(path, std::ios::binary);
  ::close(descriptor);
  if (!stream.is_open()) problem = "missing or unreadable";
  return stream;
}

bool read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, std::string& text,
                       std::string& problem) {
  problem.clear();
  std::size_t found_bytes = 0;
  switch (read_whole(path, max_bytes, text, found_bytes)) {
    case ReadFailure::none:
      return true;
    case ReadFailure::folder:
      problem = "a folder, not a file";
      break;
    case ReadFailure::not_regular:
      problem = "not a regular file; a FIFO, socket or device is never read";
      break;
    case ReadFailure::too_large:
      problem = "larger than " + std::to_string(max_bytes) + " bytes";
      break;
    case ReadFailure::cannot_open:
    case ReadFailure::cannot_read:
      problem = "missing or unreadable";
      break;
  }
  return false;
}

std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes, const std::string& what) {
  const std::string name = file.string();
  std::string text;
  std::size_t found_bytes = 0;
  const ReadFailure failure = read_whole(file, max_bytes, text, found_bytes);
  constexpr std::size_t kMegabyte = 1024 * 1024;
  // 64 << 20 bytes reads '64 MB'; 1000 bytes or 1536 * 1024 bytes are not whole megabytes and read
  // '1000 bytes' or '1572864 bytes'.
  const std::string limit = max_bytes >= kMegabyte && max_bytes % kMegabyte == 0
                                ? std::to_string(max_bytes / kMegabyte) + " MB"
                                : std::to_string(max_bytes) + " bytes";
  switch (failure) {
    case ReadFailure::none:
      return text;
    case ReadFailure::cannot_open:
      throw InputError(name, 0, "cannot open the " + what + " (missing or unreadable)");
    case ReadFailure::folder:
    case ReadFailure::not_regular:
      throw InputError(name, 0, "the " + what + " is no regular file (a folder, a FIFO or a device)");
    case ReadFailure::too_large:
      throw InputError(name, 0,
                       "expected the " + what + " to hold at most " + limit + ", found " +
                           (found_bytes > 0 ? std::to_string(found_bytes) + " bytes" : "more while it was read"));
    case ReadFailure::cannot_read:
      break;
  }
  // cannot_read breaks out of the switch to here.
  throw InputError(name, 0, "cannot read the " + what);
}

}  // namespace drevik
