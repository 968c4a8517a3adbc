#include "io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/errors.h"

namespace drevik {

std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes, const std::string& what) {
  const std::string name = file.string();
  // Opened without waiting (a FIFO without a writer would block), then checked on the open
  // descriptor, so a name swapped in between cannot slip through.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw InputError(name, 0, "cannot open the " + what + " (missing or unreadable)");
  // Closes the descriptor on every way out of the function, including each throw below.
  struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
  } closer{descriptor};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    throw InputError(name, 0, "the " + what + " is no regular file (a folder, a FIFO or a device)");
  }
  constexpr std::size_t kMegabyte = 1024 * 1024;
  // The limit is shown in MB only when it is a whole number of them: 2097152 gives "2 MB", 1500000
  // gives "1500000 bytes".
  const std::string limit = max_bytes >= kMegabyte && max_bytes % kMegabyte == 0
                                ? std::to_string(max_bytes / kMegabyte) + " MB"
                                : std::to_string(max_bytes) + " bytes";
  const std::string too_large = "expected the " + what + " to hold at most " + limit + ", found ";
  if (static_cast<std::size_t>(status.st_size) > max_bytes) {
    throw InputError(name, 0, too_large + std::to_string(status.st_size) + " bytes");
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  // Clearing O_NONBLOCK makes the reads below wait for data as usual, now that the file is known
  // to be regular.
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw InputError(name, 0, "cannot read the " + what);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) throw InputError(name, 0, "cannot read the " + what);
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after every chunk because the file may have grown since fstat. The text can exceed
    // max_bytes by up to one chunk before this throws.
    if (text.size() > max_bytes) throw InputError(name, 0, too_large + "more while it was read");
  }
  return text;
}

}  // namespace drevik
