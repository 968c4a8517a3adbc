// Processes that must read alike: every process of an MPI run reads the run conditions and
// the data files itself, from its own working folder, possibly on its own machine. A run
// whose processes read different files would merge sums of different runs, or wait for
// blocks that never come; a sweep would scatter its files over several folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/process_group.h"

namespace drevik {

// What this process read, to compare: the bytes of the files (each data file of
// kDataFileNames as locate_data_file finds it, a missing one as such) and `more` (the
// options and decisions that must agree).
std::string inputs_read(const std::vector<std::filesystem::path>& files, const std::string& more);

// Whether every process read what the first process read. Otherwise the first process
// says which process differs, once (naming `what` it read), and every process gets false.
// Every process must call it.
bool same_inputs_everywhere(ProcessGroup& group, const std::string& read, const std::string& what, Console& errors);

}  // namespace drevik
