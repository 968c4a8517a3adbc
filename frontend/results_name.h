// The results file name as the engine keeps it: a field of a fixed number of bytes in the
// character set the name is written in, ".csv" included.
#pragma once

#include <QByteArray>
#include <QString>

#include "conditions_file.h"

// ".csv", the ending of every results file name.
QString results_extension();

// The bytes of name + ".csv" in the character set.
qsizetype results_name_bytes(const QString& name_without_extension, TextCharset charset);

// Whether name + ".csv" fits the engine's field whole, so that the run's file keeps its ".csv".
bool results_name_fits(const QString& name_without_extension, TextCharset charset);

// Whether a file of that name (bytes as written to the conditions file) exists in the folder.
bool results_file_exists(const QString& folder, const QByteArray& name_bytes);
