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

// The temporary file being written, for the signal handler. Only a fixed buffer and a
// flag: the handler may touch nothing else.
constexpr std::size_t kTemporaryPathBytes = 4096;
char temporary_path[kTemporaryPathBytes];
volatile std::sig_atomic_t temporary_registered = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporary_and_reraise(int signal_number) {
  if (temporary_registered != 0) unlink(temporary_path);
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
// the temporary file, instead of ending the engine without a word.
class TemporaryFileSignalGuard {
 public:
  TemporaryFileSignalGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &former_file_size_);
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_reraise;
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

// Blocks the cleaned signals while the registration changes together with the file.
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

[[noreturn]] void fail(const std::filesystem::path& file, const char* what, int error_number) {
  throw WriteError(file.string(), std::string(what) + ": " + std::strerror(error_number));
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)()) {
  const std::filesystem::path temporary_template =
      file.parent_path() / ("." + file.filename().string() + ".tmp-XXXXXX");
  const std::string template_text = temporary_template.string();
  if (template_text.size() >= kTemporaryPathBytes) fail(file, "cannot write the file", ENAMETOOLONG);
  const TemporaryFileSignalGuard guard;
  int descriptor = -1;
  {
    const SignalBlock block;
    std::memcpy(temporary_path, template_text.c_str(), template_text.size() + 1);
    descriptor = mkstemp(temporary_path);
    if (descriptor < 0) fail(file, "cannot create the file", errno);
    temporary_registered = 1;
  }
  auto discard = [&](const char* what, int error_number) {
    if (descriptor >= 0) close(descriptor);
    const SignalBlock block;
    unlink(temporary_path);
    temporary_registered = 0;
    fail(file, what, error_number);
  };
  // The permissions of a newly created file (mkstemp makes it private to the owner).
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(descriptor, 0666 & ~mask) != 0) discard("cannot write the file", errno);
  if (!write_all(descriptor, bytes)) discard("cannot write the file", errno);
  if (fsync(descriptor) != 0) discard("cannot write the file", errno);
  const int closed = close(descriptor);
  descriptor = -1;
  if (closed != 0) discard("cannot write the file", errno);
  if (before_rename != nullptr) before_rename();
  const SignalBlock block;
  if (std::rename(temporary_path, file.c_str()) != 0) {
    const int error_number = errno;
    unlink(temporary_path);
    temporary_registered = 0;
    fail(file, "cannot replace the file", error_number);
  }
  temporary_registered = 0;
}

}  // namespace drevik
