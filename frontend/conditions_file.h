// The run-conditions file B2F.dat as the front end writes it, and its removal.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "number_text.h"

// The character set of the name line: the locale's, UTF-8 unless it is Shift-JIS / CP932.
enum class TextCharset { Utf8, ShiftJis };

// Takes the character set from the locale the environment names; C and POSIX give UTF-8.
TextCharset locale_text_charset();

// The text in the given character set; a character the set lacks becomes one '?'.
QByteArray encode_text(const QString& text, TextCharset charset);

// What one save writes: seven numbers as typed, the three codes and the results file name.
struct ConditionsRecord {
  TypedNumber tube_voltage_kv;
  TypedNumber target_angle_deg;
  TypedNumber inherent_filtration_mm;
  TypedNumber al_filter_mm;
  TypedNumber cu_filter_mm;
  TypedNumber field_diameter_cm;
  TypedNumber photons_per_cm2;
  int formula_code = 0;
  int rectification_code = 0;
  int phantom_code = 0;
  QString results_file_name;  // with its ".csv", exactly as it is to be written
};

// The eleven lines, each ended by CR LF.
QByteArray conditions_file_bytes(const ConditionsRecord& record, TextCharset charset);

// The engine reads lines 1 to 7 as single-precision numbers and starts at most 2^53 photon
// histories over the field (common/run_conditions_facts.h). Returns the message for the first
// of these the record breaks, as the lines would be written: a value beyond single precision
// (" 管電圧の値が大きすぎます " and so on, by the field's label) or too many photons
// (" 入射光子数が多すぎます "), in the language in use; an empty text when the engine can take
// the values.
QString oversized_value_message(const ConditionsRecord& record);

// Writes the bytes to a temporary file beside path and renames it over path, so that a failure
// leaves an earlier file as it was. Returns false and the reason in *error on failure.
bool save_conditions_file(const QString& path, const QByteArray& bytes, QString* error);

// B2F.dat in the working folder, as a name relative to it.
QString conditions_file_path();

// Deletes the file; a missing file or any failure is ignored.
void delete_conditions_file(const QString& path);
