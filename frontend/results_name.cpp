/*
 * Measures a results file name, ".csv" included, in bytes of the chosen character set, because the
 * engine keeps the name in a fixed byte field. It also checks whether a file with those exact
 * bytes already exists in a folder.
 */
#include "results_name.h"

#include <QFile>
#include <filesystem>
#include <string>
#include <system_error>

#include "drevik_common.h"
#include "file_names.h"
#include "run_conditions_facts.h"

QString results_extension() {
  const std::string_view extension = drevik::common::kResultsExtension;
  return QString::fromLatin1(extension.data(), qsizetype(extension.size()));
}

qsizetype results_name_bytes(const QString& name_without_extension, TextCharset charset) {
  // The length counts encoded bytes, not characters: a name with characters that take more than
  // one byte uses more of the field.
  return encode_text(name_without_extension + results_extension(), charset).size();
}

bool results_name_fits(const QString& name_without_extension, TextCharset charset) {
  return results_name_bytes(name_without_extension, charset) <= drevik::common::kResultsNameBytes;
}

bool results_file_exists(const QString& folder, const QByteArray& name_bytes) {
  // An empty name never counts as an existing file.
  if (name_bytes.isEmpty()) return false;
  // The name's bytes as the engine will use them, whatever the character set.
  const std::filesystem::path path = std::filesystem::path(QFile::encodeName(folder).toStdString()) /
                                     std::string(name_bytes.constData(), size_t(name_bytes.size()));
  std::error_code error;
  // The error_code form does not throw, so a folder that cannot be checked counts as having no
  // such file.
  return std::filesystem::exists(path, error);
}
