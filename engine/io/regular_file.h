// Reading a file named by a user whole, safely: only a regular file (after symbolic links),
// of a bounded size, opened without ever waiting on a FIFO or a device.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace drevik {

// The whole text of the file. Throws InputError naming the file (as given) when it cannot be
// opened, is no regular file, or holds more than max_bytes (also when it grows beyond that
// while read); `what` names the kind of file in the message ("results file").
std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes, const std::string& what);

}  // namespace drevik
