// The processes sharing a run (MPI ranks); one process by default.
#pragma once

#include <string>

#include "run/simulate.h"

namespace drevik {

class ProcessGroup {
 public:
  virtual ~ProcessGroup() = default;
  [[nodiscard]] virtual int rank() const { return 0; }
  [[nodiscard]] virtual int size() const { return 1; }
  // The lowest rank that reports a failure, or -1; every process must call it.
  virtual int first_failing_rank(bool failed) { return failed ? 0 : -1; }
  // The first process's bytes, on every process (what it sends everywhere); every process
  // must call it.
  virtual std::string first_process_bytes(const std::string& bytes) { return bytes; }
  // Ends every process at once with exit status 1 (after a failure in the middle of a run).
  virtual void abort_all() {}
  // The exchange of a seeded run's blocks; null for one process.
  virtual BlockExchange* block_exchange() { return nullptr; }
};

}  // namespace drevik
