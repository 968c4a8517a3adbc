// The processes of an MPI job as a ProcessGroup: the blocks of a seeded run spread over
// the ranks (block b on rank b mod K), every rank's sums sent to rank 0, which merges
// them in block order and alone writes files.
#pragma once

#include <memory>

#include "run/process_group.h"

namespace drevik {

// Whether this process was started by an MPI launcher (mpirun, srun).
bool started_by_mpi_launcher();

// Initialises MPI (threads may call it one at a time) and finalises it on destruction.
std::unique_ptr<ProcessGroup> make_mpi_process_group(int& argc, char**& argv);

}  // namespace drevik
