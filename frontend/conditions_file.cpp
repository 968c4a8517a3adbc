#include "conditions_file.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <cmath>

#include "charset_names.h"
#include "run_conditions_facts.h"

namespace {

namespace common = drevik::common;

// One character through iconv; false if the target set lacks it.
bool convert_character(iconv_t cd, const QByteArray& utf8, QByteArray* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[16];
  char* in = const_cast<char*>(utf8.constData());
  std::size_t in_left = static_cast<std::size_t>(utf8.size());
  char* result = buffer;
  std::size_t out_left = sizeof buffer;
  if (iconv(cd, &in, &in_left, &result, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return false;
  if (iconv(cd, nullptr, nullptr, &result, &out_left) == static_cast<std::size_t>(-1)) return false;
  out->append(buffer, static_cast<qsizetype>(sizeof buffer - out_left));
  return true;
}

}  // namespace

TextCharset locale_text_charset() {
  // The locale the environment names (LC_ALL, LC_CTYPE, LANG), whatever the process has set.
  locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (environment == static_cast<locale_t>(nullptr)) return TextCharset::Utf8;
  const char* codeset = nl_langinfo_l(CODESET, environment);
  const bool shift_jis = codeset != nullptr && common::is_shift_jis_codeset(codeset);
  freelocale(environment);
  return shift_jis ? TextCharset::ShiftJis : TextCharset::Utf8;
}

QByteArray encode_text(const QString& text, TextCharset charset) {
  if (charset == TextCharset::Utf8) return text.toUtf8();
  QByteArray out;
  iconv_t cd = iconv_open(common::kShiftJisIconvName, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text.toUtf8();
  // Character by character, so that a character the set lacks becomes exactly one '?'.
  for (const char32_t code_point : text.toUcs4()) {
    const QByteArray utf8 = QString::fromUcs4(&code_point, 1).toUtf8();
    if (!convert_character(cd, utf8, &out)) out.append('?');
  }
  iconv_close(cd);
  return out;
}

QByteArray conditions_file_bytes(const ConditionsRecord& record, TextCharset charset) {
  QByteArray bytes;
  const auto line = [&bytes](const QByteArray& text) {
    bytes.append(text);
    bytes.append("\r\n");
  };
  line(format_with_mask(record.tube_voltage_kv, u"0000.0").toLatin1());
  line(format_with_mask(record.target_angle_deg, u"00.000").toLatin1());
  line(format_with_mask(record.inherent_filtration_mm, u"00.000").toLatin1());
  line(format_with_mask(record.al_filter_mm, u"00.000").toLatin1());
  line(format_with_mask(record.cu_filter_mm, u"00.000").toLatin1());
  line(format_with_mask(record.field_diameter_cm, u"0000.0").toLatin1());
  line(format_with_mask(record.photons_per_cm2, u"0000000000.").toLatin1());
  line(format_with_mask(record.formula_code, u"00").toLatin1());
  line(format_with_mask(record.rectification_code, u"00").toLatin1());
  line(format_with_mask(record.phantom_code, u"00").toLatin1());
  line(encode_text(record.results_file_name, charset));
  return bytes;
}

QString oversized_value_message(const ConditionsRecord& record) {
  static const char* const labels[] = {
      QT_TRANSLATE_NOOP("ConditionsFile", "管電圧"),      QT_TRANSLATE_NOOP("ConditionsFile", "ターゲット角度"),
      QT_TRANSLATE_NOOP("ConditionsFile", "固有ろ過"),    QT_TRANSLATE_NOOP("ConditionsFile", "Al フィルタ"),
      QT_TRANSLATE_NOOP("ConditionsFile", "Cu フィルタ"), QT_TRANSLATE_NOOP("ConditionsFile", "照射野直径"),
      QT_TRANSLATE_NOOP("ConditionsFile", "入射光子数")};
  // Lines 1 to 7 exactly as they would be written, read as the engine reads them.
  const QList<QByteArray> lines = conditions_file_bytes(record, TextCharset::Utf8).split('\n');
  float values[7] = {};
  for (int i = 0; i < 7; ++i) {
    const QByteArray text = lines[i].chopped(1);  // without its CR
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), values[i]);
    if (error != std::errc() || end != text.constData() + text.size() || !std::isfinite(values[i])) {
      return QCoreApplication::translate("ConditionsFile", " %1の値が大きすぎます ")
          .arg(QCoreApplication::translate("ConditionsFile", labels[i]));
    }
  }
  // The field's photon count as the engine forms it, in single precision.
  const float histories = common::field_photon_count(values[5], values[6]);
  if (!(static_cast<double>(histories) <= common::kMaxRunHistories)) {
    return QCoreApplication::translate("ConditionsFile", " 入射光子数が多すぎます ");
  }
  return {};
}

bool save_conditions_file(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // No writing in place when no temporary file can be made: an earlier file stays whole instead.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    if (error != nullptr) *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  return true;
}

// The bare name, relative to the working folder: should that folder be gone, writing fails
// instead of going somewhere else.
QString conditions_file_path() {
  const std::string_view name = common::kRunConditionsFileName;
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void delete_conditions_file(const QString& path) { QFile::remove(path); }
