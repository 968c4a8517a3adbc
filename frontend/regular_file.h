// Opening files chosen in a folder listing safely: only regular files (after symbolic
// links are followed), of a bounded size, without ever blocking on a FIFO or a device.
#pragma once

#include <QFile>
#include <QString>

namespace velmora {

// A results file is at most about 130 kB (600 rows of about 210 bytes); anything beyond
// this is no results file and is refused rather than read.
inline constexpr qint64 max_results_file_bytes = 4 * 1024 * 1024;

// Whether path names a regular file once symbolic links are followed.
bool is_regular_file(const QString& path);

// Opens path for reading when it is a regular file (after links) of at most max_bytes;
// false otherwise, and then `file` stays closed. A FIFO, a device or a socket is never
// waited on: the check is made on the opened file, so a name swapped in between cannot
// slip through.
bool open_regular_file(QFile& file, const QString& path, qint64 max_bytes = max_results_file_bytes);

}  // namespace velmora
