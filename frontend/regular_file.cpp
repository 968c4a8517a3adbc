/*
 * Opens files only when they are regular files, after symbolic links are followed. The type and
 * size are checked on the opened descriptor, so they describe the file that is actually read.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

bool is_regular_file(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool open_regular_file(QFile& file, const QString& path, qint64 max_bytes) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  // The size limit is checked before anything is read, so an oversized file is refused whole.
  const bool fits = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && qint64(status.st_size) <= max_bytes;
  const int flags = fits ? ::fcntl(descriptor, F_GETFL) : -1;
  // Blocking mode is restored before QFile takes the descriptor, so later reads wait normally; on
  // any failure the descriptor is closed here because QFile never took it.
  if (!fits || flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descriptor);
    return false;
  }
  return true;
}

}  // namespace velmora
