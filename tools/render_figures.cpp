// Renders the results viewer with results files, offscreen, for the documentation:
//   render_figures <folder> <first.csv> <second.csv>
// writes into <folder>: viewer_bands.png (the first file at 10 cm with its uncertainty bands),
// viewer_axis.png (the same on the energy axis of its tube voltage), viewer_overlay.png (the
// second file drawn over the first at 0 cm with normalisation on, on the axis of the higher tube
// voltage), summary_window.png (the first file's summary), viewer_magnified.png (the first file
// with the vertical scale "4.0"), the overlay exported in the screen's style as figure.png (twice
// the surface's resolution), figure.svg and figure.pdf, and in the publication style as
// figure_publication.png, each with its plotted numbers (figure.csv, figure_publication.csv).
#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <cstdio>

#include "figure_export.h"
#include "render_support.h"
#include "spectrum_plot.h"
#include "summary_window.h"
#include "window_setup.h"

using render::control;
using render::read_and_draw;

int main(int argc, char* argv[]) {
  render::prefer_offscreen();
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fputs("usage: render_figures <folder> <first.csv> <second.csv>\n", stderr);
    return 2;
  }
  install_font_substitutions();
  const std::optional<QDir> folder = render::output_folder(argv[1]);
  if (!folder) return 1;
  const QFileInfo first(QString::fromLocal8Bit(argv[2]));
  const QFileInfo second(QString::fromLocal8Bit(argv[3]));
  if (first.absolutePath() != second.absolutePath()) {
    std::fputs("both results files must be in one folder\n", stderr);
    return 2;
  }
  render::ViewerBench bench(first.absolutePath());
  ResultsViewer& viewer = bench.viewer;

  bool ok = true;
  read_and_draw(viewer, first.fileName(), 0);
  ok = render::save_picture(viewer, folder->filePath("viewer_bands.png")) && ok;
  viewer.show_summary();
  ok = render::save_picture(*viewer.summary_window(), folder->filePath("summary_window.png")) && ok;
  viewer.summary_window()->hide();
  read_and_draw(viewer, first.fileName(), 1);
  ok = render::save_picture(viewer, folder->filePath("viewer_axis.png")) && ok;

  control<QRadioButton>(viewer, "Option12")->click();  // vertical scale "4.0"
  read_and_draw(viewer, first.fileName(), 0);
  ok = render::save_picture(viewer, folder->filePath("viewer_magnified.png")) && ok;
  control<QRadioButton>(viewer, "Option10")->click();

  // Both files on the common scale of normalisation.
  control<QPushButton>(viewer, "Command6")->click();      // "Graph Clear"
  control<QRadioButton>(viewer, "Option8")->click();      // "Normalize" ON
  read_and_draw(viewer, first.fileName(), 1, "Option2");  // 0 cm, the tube voltage's axis
  viewer.overlay_file(second.fileName());
  ok = render::save_picture(viewer, folder->filePath("viewer_overlay.png")) && ok;
  const velmora::Chart& chart = control<velmora::SpectrumPlot>(viewer, "Picture1")->chart();
  bool exported = true;
  for (const QString name : {"figure.png", "figure.svg", "figure.pdf", "figure_publication.png"}) {
    const QString path = folder->filePath(name);
    const velmora::FigureStyle style =
        name.contains("publication") ? velmora::FigureStyle::publication : velmora::FigureStyle::screen;
    QString error;
    const bool written = velmora::export_figure(chart, style, path, *velmora::figure_format_of(path), 0, &error);
    QTextStream(stdout) << (written ? "wrote " + path : "cannot write " + path + ": " + error) << Qt::endl;
    exported = exported && written;
  }
  return ok && exported ? 0 : 1;
}
