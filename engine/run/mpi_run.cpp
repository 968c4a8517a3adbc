#include "run/mpi_run.h"

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "run/messages.h"

namespace drevik {

namespace {

// Work slots go to the ranks in turn; each rank sends its blocks in increasing order and
// rank 0 receives them in that order, so one message tag keeps them apart (MPI never
// lets a message overtake an earlier one between the same two ranks).
constexpr int kBlockSumsTag = 1;

class MpiProcessGroup final : public ProcessGroup, public BlockExchange {
 public:
  MpiProcessGroup(int& argc, char**& argv) {
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
  }
  ~MpiProcessGroup() override { MPI_Finalize(); }
  MpiProcessGroup(const MpiProcessGroup&) = delete;
  MpiProcessGroup& operator=(const MpiProcessGroup&) = delete;

  [[nodiscard]] int rank() const override { return rank_; }
  [[nodiscard]] int size() const override { return size_; }

  int first_failing_rank(bool failed) override {
    const int mine = failed ? rank_ : size_;
    int first = size_;
    MPI_Allreduce(&mine, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return first < size_ ? first : -1;
  }

  std::string first_process_bytes(const std::string& bytes) override {
    std::uint64_t size = bytes.size();
    MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    std::string received = rank_ == 0 ? bytes : std::string(size, '\0');
    // In pieces that an int counts.
    constexpr std::uint64_t kPieceBytes = 1 << 30;
    for (std::uint64_t offset = 0; offset < size; offset += kPieceBytes) {
      const auto piece = static_cast<int>(std::min(kPieceBytes, size - offset));
      MPI_Bcast(received.data() + offset, piece, MPI_BYTE, 0, MPI_COMM_WORLD);
    }
    return received;
  }

  void abort_all() override {
    if (size_ > 1) MPI_Abort(MPI_COMM_WORLD, 1);
  }

  BlockExchange* block_exchange() override { return size_ > 1 ? this : nullptr; }

  [[nodiscard]] bool owns(std::int64_t slot) const override { return owner(slot) == rank_; }
  [[nodiscard]] bool merges() const override { return rank_ == 0; }

  // Sends without waiting for rank 0 to take the sums, so that this rank computes on
  // while rank 0 is busy with its own blocks; a bounded number of sends stay pending.
  void send(std::int64_t /*slot*/, const ScoreSums& sums) override {
    auto packed = std::make_unique<std::vector<double>>();
    sums.pack(*packed);
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Isend(packed->data(), static_cast<int>(packed->size()), MPI_DOUBLE, 0, kBlockSumsTag, MPI_COMM_WORLD, &request);
    pending_.push_back({request, std::move(packed)});
    for (;;) {
      int done = 0;
      MPI_Test(&pending_.front().request, &done, MPI_STATUS_IGNORE);
      if (done == 0 && pending_.size() <= kMaxPendingSends) break;
      if (done == 0) MPI_Wait(&pending_.front().request, MPI_STATUS_IGNORE);
      pending_.pop_front();
      if (pending_.empty()) break;
    }
  }

  void finish_sending() override {
    for (PendingSend& send : pending_) MPI_Wait(&send.request, MPI_STATUS_IGNORE);
    pending_.clear();
  }

  void receive(std::int64_t slot, ScoreSums& sums) override {
    MPI_Status status;
    MPI_Probe(owner(slot), kBlockSumsTag, MPI_COMM_WORLD, &status);
    int count = 0;
    MPI_Get_count(&status, MPI_DOUBLE, &count);
    received_.resize(static_cast<std::size_t>(count));
    MPI_Recv(received_.data(), count, MPI_DOUBLE, owner(slot), kBlockSumsTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    // Both processes set the run up alike, so the layouts agree; sums that do not fit end the run.
    if (!sums.unpack(received_)) {
      std::fputs(_(" *** Error: the sums of a block from another process do not fit this run's counters\n"), stderr);
      abort_all();
    }
  }

 private:
  [[nodiscard]] int owner(std::int64_t slot) const { return static_cast<int>(slot % size_); }

  static constexpr std::size_t kMaxPendingSends = 64;
  struct PendingSend {
    MPI_Request request;
    std::unique_ptr<std::vector<double>> numbers;
  };
  std::deque<PendingSend> pending_;
  std::vector<double> received_;
  int rank_ = 0;
  int size_ = 1;
};

}  // namespace

bool started_by_mpi_launcher() {
  for (const char* variable : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
    if (std::getenv(variable) != nullptr) return true;
  }
  return false;
}

std::unique_ptr<ProcessGroup> make_mpi_process_group(int& argc, char**& argv) {
  return std::make_unique<MpiProcessGroup>(argc, argv);
}

}  // namespace drevik
