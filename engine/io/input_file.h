// Opening and reading an input file named by a user: only a regular file (after symbolic
// links) is read; a folder, a FIFO, a socket or a device is refused at once, never read or
// waited on, and a whole-file read is bounded in size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace drevik {

// The file opened for reading (binary) when it is a regular file; otherwise a stream that
// is not open, and in `problem` why ("missing or unreadable", "a folder, not a file", "not a
// regular file; ..."). The check is made on the opened
// file, so a name swapped for a FIFO in between cannot make the reader wait.
std::ifstream open_regular_input(const std::filesystem::path& path, std::string& problem);

// The whole of a regular file of at most max_bytes into `text`; false (with the reason in
// `problem`) for a file that cannot be opened as open_regular_input says or is larger.
bool read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, std::string& text,
                       std::string& problem);

// The same, throwing InputError naming the file (as given) when it cannot be opened, is no
// regular file, or holds more than max_bytes (also when it grows beyond that while read);
// `what` names the kind of file in the message ("results file").
std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes, const std::string& what);

}  // namespace drevik
