// Writing a file whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace drevik {

// Writes bytes to a temporary file in the file's folder and renames it over the file,
// so that a failed write leaves neither a partial file nor a damaged older one. An
// interrupt or termination signal during the write removes the temporary file.
// before_rename, when given, runs after the temporary file is complete (a test seam).
// One write at a time per process: the interrupt clean-up knows one temporary file.
// Throws WriteError naming the file and the system's reason.
void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)() = nullptr);

}  // namespace drevik
