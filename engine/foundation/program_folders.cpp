/*
 * Finds the share folder by reading the /proc/self/exe link to the running program and going up
 * one folder from it.
 */
#include "foundation/program_folders.h"

#include <system_error>

namespace drevik {

std::filesystem::path share_folder_beside_program() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / ".." / "share").lexically_normal();
}

}  // namespace drevik
