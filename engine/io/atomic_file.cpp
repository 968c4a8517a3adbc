#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "foundation/errors.h"

namespace drevik {

namespace {

FileSystemCalls calls = system_file_calls();

// The temporary files being written, for the signal handler. Only fixed buffers and a
// count: the handler may touch nothing else.
constexpr std::size_t kTemporaryPathBytes = 4096;
constexpr std::size_t kMaxFilesAtOnce = 16;
char temporary_paths[kMaxFilesAtOnce][kTemporaryPathBytes];
volatile std::sig_atomic_t temporaries_registered = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_reraise(int signal_number) {
  for (std::sig_atomic_t i = 0; i < temporaries_registered; ++i) unlink(temporary_paths[i]);
  // Default action again, then the same signal: the process ends as it would have.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Installs the handler for the write and restores the former handlers afterwards.
// Signals that were ignored stay ignored. SIGXFSZ is ignored during the write, so that a
// file-size limit (ulimit -f) fails the write with EFBIG, which is reported and removes
// the temporary files, instead of ending the engine without a word.
class TemporaryFileSignalGuard {
 public:
  TemporaryFileSignalGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &former_file_size_);
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kCleanedSignals) sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      sigaction(kCleanedSignals[i], nullptr, &former_[i]);
      if (former_[i].sa_handler != SIG_IGN) sigaction(kCleanedSignals[i], &action, nullptr);
    }
  }
  ~TemporaryFileSignalGuard() {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) sigaction(kCleanedSignals[i], &former_[i], nullptr);
    sigaction(SIGXFSZ, &former_file_size_, nullptr);
  }
  TemporaryFileSignalGuard(const TemporaryFileSignalGuard&) = delete;
  TemporaryFileSignalGuard& operator=(const TemporaryFileSignalGuard&) = delete;

 private:
  struct sigaction former_[std::size(kCleanedSignals)]{};
  struct sigaction former_file_size_ {};
};

// Holds the cleaned signals back while the registration changes together with the files,
// and while the renames put the files into place.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : kCleanedSignals) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &former_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &former_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t former_{};
};

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what, int error_number) {
  throw WriteError(file.string(), what + ": " + std::strerror(error_number));
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = calls.write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Whether a failed link means that the file system has no hard links (FAT, some network
// file systems), so that the earlier file is set aside by renaming it instead.
bool links_unsupported(int error_number) {
  return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOTSUP || error_number == ENOSYS ||
         error_number == EMLINK;
}

// The files of one write: their temporary files, registered for the signal handler while
// they exist, and the earlier versions of the companions, set aside during the renames.
class FileSet {
 public:
  explicit FileSet(std::vector<const FileText*> files) : files_(std::move(files)) {}
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet() { remove_temporaries(); }

  // Writes every file's temporary file; throws, with every temporary file removed, when one fails.
  void write_temporaries() {
    // The permissions of a newly created file (mkstemp makes it private to the owner).
    const mode_t mask = umask(0);
    umask(mask);
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::filesystem::path& file = files_[i]->path;
      const std::string template_text =
          (file.parent_path() / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
      if (template_text.size() >= kTemporaryPathBytes) fail(file, "cannot write the file", ENAMETOOLONG);
      int descriptor = -1;
      {
        const SignalBlock block;
        std::memcpy(temporary_paths[i], template_text.c_str(), template_text.size() + 1);
        descriptor = mkstemp(temporary_paths[i]);
        if (descriptor < 0) fail(file, "cannot create the file", errno);
        temporaries_registered = static_cast<std::sig_atomic_t>(i + 1);
      }
      const bool written =
          fchmod(descriptor, 0666 & ~mask) == 0 && write_all(descriptor, files_[i]->text) && fsync(descriptor) == 0;
      const int error_number = errno;
      const int closed = close(descriptor);
      if (!written) fail(file, "cannot write the file", error_number);
      if (closed != 0) fail(file, "cannot write the file", errno);
    }
  }

  // Renames the files into place, the last one last; signals are held back by the caller.
  void commit() {
    const std::size_t last = files_.size() - 1;
    earlier_.assign(last, Earlier{});
    for (std::size_t i = 0; i < last; ++i) keep_earlier(i);
    for (std::size_t i = 0; i <= last; ++i) {
      if (calls.rename(temporary_paths[i], files_[i]->path.c_str()) != 0) {
        const int error_number = errno;
        fail(files_[i]->path, "cannot replace the file" + put_back(), error_number);
      }
      placed_ = i + 1;
    }
    for (const Earlier& earlier : earlier_) {
      if (earlier.kept) unlink(earlier.path.c_str());
    }
    temporaries_registered = 0;
  }

 private:
  struct Earlier {
    bool kept = false;
    bool by_link = false;
    std::string path;  // where the earlier file waits until the last rename is done
  };

  // Sets the earlier version of file i aside under a second name: a hard link, so that the
  // name never goes missing, or a rename where the file system has no links.
  void keep_earlier(std::size_t i) {
    const std::filesystem::path& file = files_[i]->path;
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0) return;  // none there
    Earlier& earlier = earlier_[i];
    earlier.path = std::string(temporary_paths[i]) + ".earlier";
    earlier.by_link = link(file.c_str(), earlier.path.c_str()) == 0;
    if (!earlier.by_link && (!links_unsupported(errno) || calls.rename(file.c_str(), earlier.path.c_str()) != 0)) {
      const int error_number = errno;
      fail(file, "cannot set the earlier file aside while it is replaced" + put_back(), error_number);
    }
    earlier.kept = true;
  }

  // After a failed step: the companions placed so far are removed, and the earlier files set
  // aside go back to their names. Returns what could not be put back, for the message.
  std::string put_back() {
    std::string problems;
    for (std::size_t i = 0; i < earlier_.size(); ++i) {
      Earlier& earlier = earlier_[i];
      const char* name = files_[i]->path.c_str();
      const bool placed = i < placed_;
      if (!earlier.kept) {
        if (placed) unlink(name);
        continue;
      }
      earlier.kept = false;
      // A link beside a name that still holds the earlier file is only removed.
      if (earlier.by_link && !placed) {
        unlink(earlier.path.c_str());
      } else if (calls.rename(earlier.path.c_str(), name) != 0) {
        problems += "; the earlier " + files_[i]->path.filename().string() + " is kept as " + earlier.path;
      }
    }
    return problems;
  }

  void remove_temporaries() {
    const SignalBlock block;
    for (std::sig_atomic_t i = 0; i < temporaries_registered; ++i) {
      if (static_cast<std::size_t>(i) >= placed_) unlink(temporary_paths[i]);
    }
    temporaries_registered = 0;
  }

  std::vector<const FileText*> files_;
  std::vector<Earlier> earlier_;
  std::size_t placed_ = 0;  // files renamed into place
};

}  // namespace

FileSystemCalls system_file_calls() { return {::write, std::rename}; }

FileSystemCalls set_file_system_calls(const FileSystemCalls& replacement) {
  const FileSystemCalls former = calls;
  calls = replacement;
  return former;
}

std::string replacing_problem(const std::filesystem::path& file) {
  struct stat status {};
  if (lstat(file.c_str(), &status) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
  if (S_ISLNK(status.st_mode)) return "is a symbolic link (only a regular file is replaced)";
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "is not a regular file (a FIFO, socket or device is never replaced)";
  if ((status.st_mode & 0222) == 0 || access(file.c_str(), W_OK) != 0) {
    return "is read-only (a file that may not be written is not replaced; make it writable or choose another name)";
  }
  return {};
}

void write_files_replacing(const FileText& main_file, const std::vector<FileText>& companions,
                           void (*before_commit)()) {
  std::vector<const FileText*> files;
  for (const FileText& companion : companions) files.push_back(&companion);
  files.push_back(&main_file);
  if (files.size() > kMaxFilesAtOnce) fail(main_file.path, "cannot write the file", E2BIG);
  for (const FileText* file : files) {
    if (const std::string problem = replacing_problem(file->path); !problem.empty()) {
      throw WriteError(file->path.string(), "not replaced: " + problem);
    }
  }
  const TemporaryFileSignalGuard guard;
  FileSet set(std::move(files));
  set.write_temporaries();
  if (before_commit != nullptr) before_commit();
  const SignalBlock block;
  set.commit();
}

void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)()) {
  write_files_replacing(FileText{file, std::string(bytes)}, {}, before_rename);
}

}  // namespace drevik
