// Where the files installed with the engine are found from the running program: its bin
// folder has a share folder beside it, both in an install prefix and in the build tree.
#pragma once

#include <filesystem>

namespace drevik {

// The share folder beside the running program's folder (<prefix>/share for an installed
// program, <build>/share for one in the build tree); empty when the program's path is unknown.
std::filesystem::path share_folder_beside_program();

}  // namespace drevik
