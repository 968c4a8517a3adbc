#include "mpi_run.h"

#include <mpi.h>

#include <cstdlib>

namespace drevik {

namespace {

// Blocks go to the ranks in turn; each rank sends its blocks in increasing order and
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

  void abort_all() override {
    if (size_ > 1) MPI_Abort(MPI_COMM_WORLD, 1);
  }

  BlockExchange* block_exchange() override { return size_ > 1 ? this : nullptr; }

  [[nodiscard]] bool owns(std::int64_t block) const override { return owner(block) == rank_; }
  [[nodiscard]] bool merges() const override { return rank_ == 0; }

  void send(std::int64_t /*block*/, const ScoreSums& sums) override {
    MPI_Send(&sums, static_cast<int>(sizeof sums), MPI_BYTE, 0, kBlockSumsTag, MPI_COMM_WORLD);
  }

  void receive(std::int64_t block, ScoreSums& sums) override {
    MPI_Recv(&sums, static_cast<int>(sizeof sums), MPI_BYTE, owner(block), kBlockSumsTag, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
  }

 private:
  [[nodiscard]] int owner(std::int64_t block) const { return static_cast<int>(block % size_); }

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
