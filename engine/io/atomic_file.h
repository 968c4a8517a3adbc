// Writing files whole or not at all: one file, or a results file with its companions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace drevik {

// A file to write: where, and its bytes.
struct FileText {
  std::filesystem::path path;
  std::string text;
};

// The system calls the writes go through. A test installs its own to make a write fail as a
// full disc does, or a rename fail, at a chosen point.
struct FileSystemCalls {
  ssize_t (*write)(int descriptor, const void* bytes, std::size_t count);
  int (*rename)(const char* from, const char* to);
};
// Installs the calls for the whole process and returns the ones installed before.
FileSystemCalls set_file_system_calls(const FileSystemCalls& calls);
// The operating system's own calls.
FileSystemCalls system_file_calls();

// Why the file at this path may not be replaced, or empty when it may (or does not exist):
// something that is not a regular file (a folder, a symbolic link, a FIFO, a device), or a
// read-only file (no write permission for anyone, or none for this user).
std::string replacing_problem(const std::filesystem::path& file);

// Writes main_file and its companions as one: each to a temporary file in its folder first;
// when all are complete, the companions are renamed into place and main_file last. A
// failure at any step leaves every file as it was before: the temporary files are removed,
// and companions already renamed into place are replaced by the earlier ones again (or
// removed where there were none). An interrupt or termination signal while the temporary
// files are written removes them; the renames run with those signals held back.
// before_commit, when given, runs once every temporary file is complete (a test seam).
// Refuses, before writing anything, a path for which replacing_problem says no.
// One write at a time per process. Throws WriteError naming the file and the reason.
void write_files_replacing(const FileText& main_file, const std::vector<FileText>& companions,
                           void (*before_commit)() = nullptr);

// The same for one file.
void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)() = nullptr);

}  // namespace drevik
