#include "companion_files.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "regular_file.h"

namespace velmora {

namespace common = drevik::common;

namespace {

// A summary file holds a few hundred bytes; anything much larger is not one.
constexpr qint64 max_summary_bytes = 1 << 20;

QString from_view(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// A field of the summary file: empty means undefined; anything else must be a finite number.
bool parse_field(const QString& field, std::optional<double>& value) {
  const QString text = field.trimmed();
  if (text.isEmpty()) {
    value.reset();
    return true;
  }
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return false;
  value = number;
  return true;
}

std::optional<double> defined_if(bool defined, double value) {
  return defined ? std::optional<double>(value) : std::nullopt;
}

QString tab_field(const std::optional<double>& value) { return value ? QString::number(*value, 'g', 12) : QString(); }

}  // namespace

QString companion_path(const QString& results_path, std::string_view suffix) {
  QString base = results_path;
  const QString extension = from_view(common::kResultsExtension);
  if (base.endsWith(extension, Qt::CaseInsensitive)) base.chop(extension.size());
  return base + from_view(suffix);
}

bool is_companion_file_name(const QString& file_name) {
  return file_name.endsWith(from_view(common::kSigmaSuffix), Qt::CaseInsensitive) ||
         file_name.endsWith(from_view(common::kSummarySuffix), Qt::CaseInsensitive);
}

std::unique_ptr<ResultsFileContent> read_sigma_file(const QString& path, int expected_rows, QString* problem) {
  if (problem != nullptr) problem->clear();
  const QFileInfo info(path);
  if (!info.exists()) return nullptr;
  std::unique_ptr<ResultsFileContent> content = info.isFile() ? read_results_file(path) : nullptr;
  if (!content) {
    if (problem != nullptr)
      *problem = QString("%1 cannot be read as a table of 20 fields per row").arg(info.fileName());
    return nullptr;
  }
  if (content->rows.loaded_row_count != expected_rows) {
    if (problem != nullptr) {
      *problem = QString("%1 has %2 rows, the results file %3")
                     .arg(info.fileName())
                     .arg(content->rows.loaded_row_count)
                     .arg(expected_rows);
    }
    return nullptr;
  }
  return content;
}

const QStringList summary_columns = {"depth_cm",
                                     "primary",
                                     "primary_sd",
                                     "scatter",
                                     "scatter_sd",
                                     "total",
                                     "total_sd",
                                     "scatter_to_primary",
                                     "scatter_to_primary_sd",
                                     "mean_kev_primary",
                                     "mean_kev_primary_sd",
                                     "mean_kev_scatter",
                                     "mean_kev_scatter_sd",
                                     "mean_kev_total",
                                     "mean_kev_total_sd"};

std::optional<SummaryTable> read_summary_file(const QString& path, QString* problem) {
  const QString name = QFileInfo(path).fileName();
  auto fail = [&](int line, const QString& what) -> std::optional<SummaryTable> {
    if (problem != nullptr)
      *problem =
          line > 0 ? QString("%1, line %2: %3").arg(name).arg(line).arg(what) : QString("%1: %2").arg(name, what);
    return std::nullopt;
  };
  // Only a regular file of bounded size, opened without ever waiting on a FIFO or device.
  QFile file;
  if (!open_regular_file(file, path, max_summary_bytes)) {
    return fail(0, QString("not a readable regular file of at most %1 bytes").arg(max_summary_bytes));
  }
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');

  const QString heading = summary_columns.join(',');
  int index = 0;
  while (index < lines.size() && lines[index].startsWith('#')) ++index;
  if (index >= lines.size() || lines[index].trimmed() != heading) {
    return fail(index + 1, "expected the heading line \"" + heading + "\"");
  }
  ++index;

  SummaryTable table;
  for (int d = 0; d < common::kDepthCount; ++d, ++index) {
    const int line_number = index + 1;
    const int depth = common::kDepthsCm[d];
    if (index >= lines.size() || lines[index].trimmed().isEmpty()) {
      return fail(line_number, QString("expected the row of depth %1 cm, found the end of the file").arg(depth));
    }
    const QStringList fields = lines[index].trimmed().split(',');
    if (fields.size() != summary_columns.size()) {
      return fail(
          line_number,
          QString("expected %1 comma-separated fields, found %2").arg(summary_columns.size()).arg(fields.size()));
    }
    std::array<std::optional<double>, 15> values;
    for (qsizetype f = 0; f < fields.size(); ++f) {
      if (!parse_field(fields[f], values[size_t(f)])) {
        return fail(line_number, QString("expected a number or nothing in the field %1, found \"%2\"")
                                     .arg(summary_columns[f], fields[f].left(40)));
      }
    }
    if (!values[0] || *values[0] != depth) {
      return fail(line_number,
                  QString("expected the depth %1 cm in the first field, found \"%2\"").arg(depth).arg(fields[0]));
    }
    SummaryRow& row = table.rows[size_t(d)];
    row.depth_cm = depth;
    Measured* measured[] = {&row.primary,          &row.scatter,          &row.total,         &row.scatter_to_primary,
                            &row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total};
    for (size_t m = 0; m < std::size(measured); ++m) {
      measured[m]->value = values[1 + 2 * m];
      measured[m]->sd = values[2 + 2 * m];
    }
  }
  for (; index < lines.size(); ++index) {
    if (!lines[index].trimmed().isEmpty()) return fail(index + 1, "expected the end of the file after the 20 cm row");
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
        sum += counts[size_t(n)];
        weighted += common::bin_energy_kev(n) * counts[size_t(n)];
      }
      count[kind - 1] = sum;
      sums[kind - 1]->value = sum;
      sums[kind - 1]->sd = std::sqrt(std::max(0.0, sum));
      if (sum > 0) {
        const double mean = weighted / sum;
        double spread = 0;
        for (int n = 1; n <= rows; ++n) {
          const double offset = common::bin_energy_kev(n) - mean;
          spread += offset * offset * counts[size_t(n)];
        }
        means[kind - 1]->value = mean;
        means[kind - 1]->sd = std::sqrt(std::max(0.0, spread)) / sum;
      }
    }
    const double primary = count[0], scatter = count[1];
    const bool ratio_defined = primary > 0;
    row.scatter_to_primary.value = defined_if(ratio_defined, scatter / primary);
    row.scatter_to_primary.sd = defined_if(
        ratio_defined,
        std::sqrt(std::max(0.0, scatter / (primary * primary) + scatter * scatter / (primary * primary * primary))));
  }
  return table;
}

QString summary_tab_text(const SummaryTable& table) {
  QString text = summary_columns.join('\t') + '\n';
  for (const SummaryRow& row : table.rows) {
    QStringList fields{QString::number(row.depth_cm)};
    for (const Measured* measured : {&row.primary, &row.scatter, &row.total, &row.scatter_to_primary,
                                     &row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total}) {
      fields << tab_field(measured->value) << tab_field(measured->sd);
    }
    text += fields.join('\t') + '\n';
  }
  return text;
}

QString format_measured(const Measured& measured) {
  if (!measured.value) return QStringLiteral("–");
  const double value = *measured.value;
  if (!measured.sd) return QString::number(value, 'g', 6);
  const double sd = *measured.sd;
  if (!(sd > 0) || !std::isfinite(sd)) return QString::number(value, 'g', 6) + " ± 0";
  // The decimal place of the uncertainty's second significant digit.
  const int decimals = std::max(0, 1 - int(std::floor(std::log10(sd))));
  return QString::number(value, 'f', decimals) + " ± " + QString::number(sd, 'f', decimals);
}

}  // namespace velmora
