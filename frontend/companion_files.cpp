/*
 * Reads and checks the companion files beside a results file (the per-count standard deviations,
 * the summary and the beam file), builds the same summary from loaded counts, and renders
 * summaries as tab text or "value ± sd" strings. Each reader opens a path through
 * open_regular_file, parses it with the shared common readers and reports the first problem as a
 * translated message that begins with the file name. With a results file given, the sigma and
 * summary readers also compare condition lines, and the summary its count sums, against it.
 * totals_differ and summary_from_counts both index loaded_tally from 1 (depth d + 1, kind, row n),
 * with the row count clamped to max_loaded_rows.
 */
#include "companion_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "beam_file.h"
#include "file_names.h"
#include "regular_file.h"
#include "summary_file.h"

namespace velmora {

namespace common = drevik::common;

namespace {

// Gives tr() a translation context for this file's messages; it holds nothing else.
struct CompanionText {
  Q_DECLARE_TR_FUNCTIONS(CompanionText)
};

// A summary file holds a few hundred bytes; anything much larger is not one.
constexpr qint64 max_summary_bytes = 1 << 20;

// The limit appears in the message as its decimal value, 1048576.
QString not_a_summary_sized_file() {
  return CompanionText::tr("not a readable regular file of at most %1 bytes").arg(max_summary_bytes);
}

// Latin-1, so each byte of the view becomes one character with no UTF-8 decoding.
QString from_view(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// The value is computed by the caller even when undefined (scatter / 0 gives inf or NaN) and is
// then dropped here.
std::optional<double> defined_if(bool defined, double value) {
  return defined ? std::optional<double>(value) : std::nullopt;
}

// An undefined value gives an empty field, so every row keeps its column count; defined ones keep
// 12 significant digits.
QString tab_field(const std::optional<double>& value) { return value ? QString::number(*value, 'g', 12) : QString(); }

// "line 2: \" Tube potential =  80.0 [kV]\"": the first of a companion's condition lines that is
// not the results file's; empty when all are the same.
QString first_other_condition_line(const QStringList& stated, const QStringList& results) {
  // Exactly kConditionLineCount lines are compared. A line the companion lacks is compared as
  // empty text, and a line the results file lacks always counts as different.
  for (int i = 0; i < common::kConditionLineCount; ++i) {
    const QString line = i < stated.size() ? stated[i] : QString();
    if (i >= results.size() || line != results[i]) {
      // The number is 1-based and the companion's line is cut to 60 characters.
      return CompanionText::tr("line %1: \"%2\"").arg(i + 1).arg(line.left(60));
    }
  }
  return {};
}

// The first field after the leading lines of a file laid out like a results file that is not a
// number from 0 to `most` (shown cut to 30 characters); empty when every field is one.
QString field_beyond(const QString& path, double most) {
  QFile file;
  // A non-empty "?" makes the caller treat an unopenable file as failing.
  if (!open_regular_file(file, path)) return "?";
  const QByteArray text = file.readAll();
  qsizetype start = 0;
  // Skips kConditionLineCount + 1 lines: the condition lines and the one after them. If the file
  // runs out of newlines first, start becomes -1 and nothing is reported.
  for (int line = 0; line <= common::kConditionLineCount && start >= 0; ++line) {
    start = text.indexOf('\n', start);
    if (start >= 0) ++start;
  }
  if (start < 0) return {};
  // Fields are trimmed, which also drops a CR. Empty fields are skipped, so blank lines and
  // trailing commas pass.
  for (const QByteArray& line : text.mid(start).split('\n')) {
    for (QByteArray field : line.split(',')) {
      field = field.trimmed();
      if (field.isEmpty()) continue;
      double value = 0;
      // from_chars must consume the whole field. "+5" is reported because it accepts no plus sign,
      // and "1e400" because it is out of range. The negated range test also catches NaN.
      const auto [end, error] = std::from_chars(field.constData(), field.constData() + field.size(), value);
      if (error != std::errc() || end != field.constData() + field.size() || !(value >= 0 && value <= most)) {
        return QString::fromLatin1(field.left(30));
      }
    }
  }
  return {};
}

// Whether the summary's counts are the sums of the results file's columns. The summary
// writes six significant digits; the results file rounds every expected count to a whole
// number, counting gives whole numbers to begin with.
QString totals_differ(const SummaryTable& table, const LoadedResults& results, bool whole_counts) {
  // The same clamp as summary_from_counts, so both sum the same rows.
  const int rows = std::clamp(results.loaded_row_count, 0, max_loaded_rows);
  for (int d = 0; d < common::kDepthCount; ++d) {
    const SummaryRow& row = table.rows[size_t(d)];
    // Kind k is compared with sums[k - 1]: primary, scatter, then total.
    const Measured* sums[] = {&row.primary, &row.scatter, &row.total};
    for (int kind = 1; kind <= common::kTallyKindCount; ++kind) {
      double sum = 0;
      for (int n = 1; n <= rows; ++n) sum += results.loaded_tally[size_t(d + 1)][size_t(kind)][size_t(n)];
      // An empty summary field is compared as -1.
      const double stated = sums[kind - 1]->value.value_or(-1);
      // Half a unit in the sixth significant digit is 5e-6 of the value, plus rounding. Counting
      // rounds once (0.5); otherwise each row's rounding may add 0.5. For a sum of 1234567 over
      // 100 rows, that is about 6.17 + 0.5 = 6.67 with counting and 6.17 + 50 = 56.17 without.
      const double allowed = 5e-6 * std::abs(sum) + (whole_counts ? 0.5 : 0.5 * rows);
      // Written negated so that a NaN difference fails.
      if (!(std::abs(stated - sum) <= allowed)) {
        return CompanionText::tr("its %1 cm counts (%2) are not the sums of the results file's (%3)")
            .arg(row.depth_cm)
            .arg(stated, 0, 'g', 12)
            .arg(sum, 0, 'g', 12);
      }
    }
  }
  return {};
}

}  // namespace

// The path goes through a UTF-8 std::string to the shared naming rule and back.
QString companion_path(const QString& results_path, std::string_view suffix) {
  return QString::fromStdString(common::companion_name(results_path.toStdString(), suffix));
}

bool is_companion_file_name(const QString& file_name) { return common::is_companion_name(file_name.toStdString()); }

std::unique_ptr<ResultsFileContent> read_sigma_file(const QString& path, const ResultsFileContent& results,
                                                    QString* problem) {
  // Cleared first, so an absent file returns nullptr with an empty *problem.
  if (problem != nullptr) problem->clear();
  const QFileInfo info(path);
  if (!info.exists()) return nullptr;
  const QString name = info.fileName();
  auto fail = [&](const QString& what) -> std::unique_ptr<ResultsFileContent> {
    if (problem != nullptr) *problem = what;
    return nullptr;
  };
  // A directory or other non-file path gets the unreadable message without being opened.
  std::unique_ptr<ResultsFileContent> content = info.isFile() ? read_results_file(path) : nullptr;
  if (!content) return fail(CompanionText::tr("%1 cannot be read as a table of 20 fields per row").arg(name));
  // The checks run in order (readable, conditions, row count, field range), and the first failure
  // is the one reported.
  if (const QString line = first_other_condition_line(content->header_lines, results.header_lines); !line.isEmpty()) {
    return fail(CompanionText::tr("%1 states other conditions than the results file (%2)").arg(name, line));
  }
  if (content->rows.loaded_row_count != results.rows.loaded_row_count) {
    return fail(CompanionText::tr("%1 has %2 rows, the results file %3")
                    .arg(name)
                    .arg(content->rows.loaded_row_count)
                    .arg(results.rows.loaded_row_count));
  }
  // The same path is opened and read a second time as raw text, because the field check works on
  // the bytes.
  if (const QString field = field_beyond(path, max_standard_deviation); !field.isEmpty()) {
    return fail(CompanionText::tr("%1 holds \"%2\", no standard uncertainty (0 to 2^53)").arg(name, field));
  }
  return content;
}

std::optional<SummaryTable> read_summary_file(const QString& path, QString* problem,
                                              const ResultsFileContent* results) {
  // Messages name the file, then the line where there is one ("run1_summary.csv, line 9: ...").
  const QString name = QFileInfo(path).fileName();
  // The text passed in supplies its own separator (", line …", ": " or " "), which follows the
  // file name.
  auto fail = [&](const QString& where_and_what) -> std::optional<SummaryTable> {
    if (problem != nullptr) *problem = name + where_and_what;
    return std::nullopt;
  };
  auto fail_at = [&](int line, const QString& what) {
    return fail(CompanionText::tr(", line %1: %2").arg(line).arg(what));
  };
  // Only a regular file of bounded size, opened without ever waiting on a FIFO or device.
  QFile file;
  // The size limit is passed to open_regular_file, which refuses anything else.
  if (!open_regular_file(file, path, max_summary_bytes)) {
    return fail(": " + not_a_summary_sized_file());
  }
  const QByteArray text = file.readAll();
  std::string reader_problem;  // "line 9: ..."
  const std::optional<common::SummaryFileTable> read =
      common::parse_summary_text(std::string_view(text.constData(), size_t(text.size())), &reader_problem);
  // reader_problem already reads "line N: …".
  if (!read) return fail(", " + QString::fromStdString(reader_problem));

  // One row per depth, in order, right after the heading line (after the '#' lines).
  const int heading_line = int(read->comments.size()) + 1;
  SummaryTable table;
  for (int d = 0; d < common::kDepthCount; ++d) {
    const int line = heading_line + 1 + d;
    const int depth = common::kDepthsCm[size_t(d)];
    if (size_t(d) >= read->rows.size()) {
      return fail_at(line, CompanionText::tr("expected the row of depth %1 cm, found the end of the file").arg(depth));
    }
    const std::vector<std::optional<double>>& values = read->rows[size_t(d)];
    // The first field must equal the depth exactly; "2.0" matches 2 but "2.5" does not.
    if (!values[0] || *values[0] != depth) {
      return fail_at(line, CompanionText::tr("expected the depth %1 cm in the first field, found \"%2\"")
                               .arg(depth)
                               .arg(values[0] ? QString::number(*values[0], 'g', 12) : QString()));
    }
    SummaryRow& row = table.rows[size_t(d)];
    row.depth_cm = depth;
    // The columns after depth_cm: each quantity, then its standard uncertainty.
    Measured* measured[] = {&row.primary,          &row.scatter,          &row.total,         &row.scatter_to_primary,
                            &row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total};
    // Quantity m takes column 1 + 2m and its uncertainty 2 + 2m. For example, mean_kev_total (m =
    // 6) uses columns 13 and 14.
    for (size_t m = 0; m < std::size(measured); ++m) {
      measured[m]->value = values[1 + 2 * m];
      measured[m]->sd = values[2 + 2 * m];
    }
    // The dosimetry columns by name, when the summary has them.
    Measured* dosimetry[] = {
        &row.air_kerma_primary, &row.air_kerma_scatter, &row.air_kerma_total,         &row.dose_primary,
        &row.dose_scatter,      &row.dose_total,        &row.kerma_scatter_to_primary};
    // Fails to compile if the list of column names stops pairing one value and one sd with each
    // member.
    static_assert(std::size(dosimetry) * 2 == common::kSummaryDosimetryColumns.size());
    for (size_t m = 0; m < std::size(dosimetry); ++m) {
      // Looked up by heading name, so position does not matter. A missing column leaves its
      // Measured undefined, which has_dosimetry reads through row 0's dose_total.
      const std::optional<size_t> value = read->column_index(common::kSummaryDosimetryColumns[2 * m]);
      const std::optional<size_t> sd = read->column_index(common::kSummaryDosimetryColumns[2 * m + 1]);
      if (value) dosimetry[m]->value = values[*value];
      if (sd) dosimetry[m]->sd = values[*sd];
    }
  }
  // Extra rows fail, pointing at the first line after the last depth row.
  if (read->rows.size() > size_t(common::kDepthCount)) {
    return fail_at(heading_line + 1 + common::kDepthCount,
                   CompanionText::tr("expected the end of the file after the %1 cm row").arg(common::kDepthsCm.back()));
  }
  // Without a results file, only the file's own layout is checked.
  if (results == nullptr) return table;
  QStringList stated;
  for (const std::string& comment : read->comments) {
    // rfind at position 0 is a prefix test; the rest of the comment is taken as a condition line
    // in the local 8-bit encoding.
    if (comment.rfind(common::kSummaryConditionKey, 0) == 0) {
      stated << QString::fromLocal8Bit(comment.substr(common::kSummaryConditionKey.size()));
    }
  }
  if (const QString line = first_other_condition_line(stated, results->header_lines); !line.isEmpty()) {
    return fail(" states other conditions than the results file (" + line + ")");
  }
  // Only an estimator comment of exactly "counting" counts as whole counts; a missing key does
  // not.
  const bool counting = read->comment_value("estimator") == std::optional<std::string>("counting");
  if (const QString differ = totals_differ(table, results->rows, counting); !differ.isEmpty()) {
    return fail(" is not the results file's: " + differ + "; another seed, estimator or run");
  }
  return table;
}

// Sums S_k = sum_n c_n with independent Poisson bins: var S_k = S_k.
// Ratio R = S/P of two independent sums: var R = S/P^2 + S^2/P^3 (first-order propagation).
// Mean energy M = sum E_n c_n / C with C = sum c_n: dM/dc_n = (E_n - M)/C, so
// var M = sum (E_n - M)^2 c_n / C^2.
SummaryTable summary_from_counts(const LoadedResults& data) {
  SummaryTable table;
  const int rows = std::clamp(data.loaded_row_count, 0, max_loaded_rows);
  for (int d = 0; d < common::kDepthCount; ++d) {
    SummaryRow& row = table.rows[size_t(d)];
    row.depth_cm = common::kDepthsCm[size_t(d)];
    const auto& tally = data.loaded_tally[size_t(d + 1)];
    Measured* sums[] = {&row.primary, &row.scatter, &row.total};
    Measured* means[] = {&row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total};
    double count[3] = {};
    for (int kind = 1; kind <= 3; ++kind) {
      const auto& counts = tally[size_t(kind)];
      double sum = 0, weighted = 0;
      for (int n = 1; n <= rows; ++n) {
        // Bin n's energy weights its count for the mean.
        sum += counts[size_t(n)];
        weighted += common::bin_energy_kev(n) * counts[size_t(n)];
      }
      count[kind - 1] = sum;
      sums[kind - 1]->value = sum;
      // Clamped at zero before the square root, so sqrt never receives a negative sum.
      sums[kind - 1]->sd = std::sqrt(std::max(0.0, sum));
      // With no counts the mean and its sd stay undefined.
      if (sum > 0) {
        const double mean = weighted / sum;
        double spread = 0;
        for (int n = 1; n <= rows; ++n) {
          const double offset = common::bin_energy_kev(n) - mean;
          spread += offset * offset * counts[size_t(n)];
        }
        means[kind - 1]->value = mean;
        // With one count each at 10 and 20 keV, the mean is 15, the spread 25 + 25 = 50, and the
        // sd sqrt(50) / 2 ≈ 3.54 keV.
        means[kind - 1]->sd = std::sqrt(std::max(0.0, spread)) / sum;
      }
    }
    const double primary = count[0], scatter = count[1];
    // For P = 100 and S = 50: R = 0.5, var = 50/10000 + 2500/1e6 = 0.0075, so sd ≈ 0.087. Without
    // primaries both stay undefined.
    const bool ratio_defined = primary > 0;
    row.scatter_to_primary.value = defined_if(ratio_defined, scatter / primary);
    row.scatter_to_primary.sd = defined_if(
        ratio_defined,
        std::sqrt(std::max(0.0, scatter / (primary * primary) + scatter * scatter / (primary * primary * primary))));
  }
  return table;
}

Measured percent_of(const Measured& value, const Measured& reference) {
  Measured percent;
  // A reference of zero, a negative reference or NaN leaves value and sd undefined.
  if (!value.value || !reference.value || !(*reference.value > 0)) return percent;
  const double ratio = *value.value / *reference.value;
  percent.value = 100 * ratio;
  if (value.sd && reference.sd) {
    // A zero value has ratio 0, so its sd comes out 0 whatever the uncertainties.
    const double relative_value = *value.value != 0 ? *value.sd / *value.value : 0;
    const double relative_reference = *reference.sd / *reference.value;
    // For 50 ± 5 of 200 ± 10: 25 %, relatives 0.1 and 0.05, hypot ≈ 0.112, so sd ≈ 2.80 %.
    percent.sd = 100 * std::fabs(ratio) * std::hypot(relative_value, relative_reference);
  }
  return percent;
}

std::optional<BeamTable> read_beam_file(const QString& path, QString* problem) {
  if (problem != nullptr) problem->clear();
  // An absent file returns nothing with *problem left cleared.
  if (!QFileInfo::exists(path)) return std::nullopt;
  const QString name = QFileInfo(path).fileName();
  QFile file;
  if (!open_regular_file(file, path, max_summary_bytes)) {
    if (problem != nullptr) *problem = name + ": " + not_a_summary_sized_file();
    return std::nullopt;
  }
  const QByteArray text = file.readAll();
  std::string reader_problem;
  const std::optional<common::BeamFileTable> read =
      common::parse_beam_text(std::string_view(text.constData(), size_t(text.size())), &reader_problem);
  if (!read) {
    if (problem != nullptr) *problem = name + ", " + QString::fromStdString(reader_problem);
    return std::nullopt;
  }
  BeamTable beam;
  // Copies value and sd pairs by index, in the order of kBeamQuantities.
  for (size_t q = 0; q < beam.quantities.size(); ++q) beam.quantities[q] = {read->value[q], read->sd[q]};
  return beam;
}

QString summary_tab_text(const SummaryTable& table) {
  QStringList heading;
  for (const std::string_view column : common::kSummaryColumns) heading << from_view(column);
  // Row 0 decides the dosimetry columns for every row, so all lines have the same width.
  const bool dosimetry = table.has_dosimetry();
  if (dosimetry) {
    for (const std::string_view column : common::kSummaryDosimetryColumns) heading << from_view(column);
  }
  QString text = heading.join('\t') + '\n';
  for (const SummaryRow& row : table.rows) {
    QStringList fields{QString::number(row.depth_cm)};
    for (const Measured* measured : {&row.primary, &row.scatter, &row.total, &row.scatter_to_primary,
                                     &row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total}) {
      fields << tab_field(measured->value) << tab_field(measured->sd);
    }
    if (dosimetry) {
      for (const Measured* measured :
           {&row.air_kerma_primary, &row.air_kerma_scatter, &row.air_kerma_total, &row.dose_primary, &row.dose_scatter,
            &row.dose_total, &row.kerma_scatter_to_primary}) {
        fields << tab_field(measured->value) << tab_field(measured->sd);
      }
    }
    text += fields.join('\t') + '\n';
  }
  if (table.beam) {
    // The beam heading is stored comma-separated; tabs replace the commas here.
    text += '\n' + from_view(common::kBeamHeading).replace(',', '\t') + '\n';
    for (size_t q = 0; q < table.beam->quantities.size(); ++q) {
      const Measured& measured = table.beam->quantities[q];
      // Each beam line reads name, value, sd, unit.
      text += from_view(common::kBeamQuantities[q].name) + '\t' + tab_field(measured.value) + '\t' +
              tab_field(measured.sd) + '\t' + from_view(common::kBeamQuantities[q].unit) + '\n';
    }
  }
  return text;
}

QString format_measured(const Measured& measured) {
  if (!measured.value) return QStringLiteral("–");
  const double value = *measured.value;
  if (!measured.sd) return QString::number(value, 'g', 6);
  const double sd = *measured.sd;
  // An sd of zero, a negative sd, NaN or infinity shows as " ± 0".
  if (!(sd > 0) || !std::isfinite(sd)) return QString::number(value, 'g', 6) + " ± 0";
  // The decimal place of the uncertainty's second significant digit.
  const int sd_exponent = int(std::floor(std::log10(sd)));
  // For sd 0.0347: log10 ≈ -1.46, floor -2, so 3 decimals and "12.346 ± 0.035". For sd 250 the
  // decimals are 0, giving "1234 ± 250".
  const int decimals = std::max(0, 1 - sd_exponent);
  constexpr int most_decimals = 6;
  constexpr double most_fixed = 1e12;
  // Fixed notation only when sd ≥ 1e-5 (at most 6 decimals) and both magnitudes are below 1e12.
  if (decimals <= most_decimals && std::abs(value) < most_fixed && sd < most_fixed) {
    return QString::number(value, 'f', decimals) + " ± " + QString::number(sd, 'f', decimals);
  }
  // The value's digits down to the uncertainty's second one, in powers of ten.
  const int value_exponent = value != 0 && std::isfinite(value) ? int(std::floor(std::log10(std::abs(value)))) : 0;
  // For 3.2e-7 ± 1.5e-8: exponents -7 and -8, so 3 digits, giving "3.20e-07 ± 1.5e-08". A zero or
  // non-finite value counts as exponent 0.
  const int digits = std::clamp(value_exponent - sd_exponent + 2, 2, 12);
  return QString::number(value, 'e', digits - 1) + " ± " + QString::number(sd, 'e', 1);
}

}  // namespace velmora
