// The front end's number-text functions: the leading number of a typed text, its value,
// the digit masks, and the check of the values the engine can take.
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

#include "conditions_file.h"
#include "fuzz_support.h"
#include "number_text.h"

namespace {

constexpr const char16_t* kMasks[] = {u"0000.0", u"00.000", u"0000000000.", u"00", u"0.00000", u"###.0"};

void check_text(const QString& text) {
  static const QRegularExpression written("^-?[0-9]*\\.?[0-9]*$");
  const TypedNumber number = read_leading_number(text);
  (void)number.value();
  for (const char16_t* mask : kMasks) {
    const QString formatted = format_with_mask(number, QStringView(mask));
    fuzz::require(written.match(formatted).hasMatch(), "a formatted number of digits, a point and a sign");
    fuzz::require(formatted.size() < 30000, "a bounded formatted number");
    // Formatting what was written again changes nothing.
    fuzz::require(format_with_mask(read_leading_number(formatted), QStringView(mask)) == formatted,
                  "formatting is idempotent");
  }
  ConditionsRecord record;
  record.tube_voltage_kv = number;
  record.target_angle_deg = number;
  record.inherent_filtration_mm = number;
  record.al_filter_mm = number;
  record.cu_filter_mm = number;
  record.field_diameter_cm = number;
  record.photons_per_cm2 = number;
  record.results_file_name = text;
  (void)oversized_value_message(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::bytes(data, size);
  // As typed UTF-8 text, and as raw UTF-16 code units (any QChar, unpaired surrogates too).
  check_text(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
  std::memcpy(units.data(), data, (size / 2) * 2);
  check_text(units);
  // Integers (the codes) with "00": at least two digits, a minus sign when negative.
  long long integer = 0;
  std::memcpy(&integer, data, std::min(size, sizeof integer));
  std::string expected = std::to_string(integer);
  const std::size_t digits_at = integer < 0 ? 1 : 0;
  if (expected.size() - digits_at < 2) expected.insert(digits_at, "0");
  fuzz::require(format_with_mask(integer, u"00") == QString::fromStdString(expected), "an integer with mask 00");
  return 0;
}
