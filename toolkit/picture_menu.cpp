/*
 * Gives a control a context menu that copies or saves its picture. An event filter catches the
 * menu request, Offer runs the menu, and the choice leads to Copy or to Save, which asks for a
 * name and calls WritePicture. PNG and clipboard images come from Raster, while SVG is painted
 * straight into the file; both use the source's own Paint.
 */
#include "toolkit/picture_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QSvgGenerator>

#include "toolkit/dispatch.h"
#include "toolkit/save_dialog.h"
#include "toolkit/sysutils.h"

namespace {

QImage Raster(const TPictureSource& source) {
  QImage image(source.Size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, and Paint need not cover them all.
  image.fill(Qt::white);
  QPainter canvas(&image);
  source.Paint(canvas);
  return image;
}

QString Failure(const QString& path, const QSaveFile& file) {
  return QCoreApplication::translate("TPictureMenu", "не удалось записать %1: %2").arg(path, file.errorString());
}

// The control is the parent and so deletes this object and its dialog with itself. The source's
// functions are called at each later choice, so what they refer to must last as long.
class PictureMenu : public QObject {
 public:
  PictureMenu(QWidget* control, TPictureSource source)
      : QObject(control), m_control(control), m_source(std::move(source)), m_dialog(new TSaveDialog(this)) {
    control->installEventFilter(this);
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_control || event->type() != QEvent::ContextMenu) return false;
    const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
    Dispatch([&] { Offer(at); });
    return true;
  }

  void Offer(QPoint at) {
    QMenu menu(m_control);
    QAction* copy = menu.addAction(QCoreApplication::translate("TPictureMenu", "Копировать"));
    QAction* png = menu.addAction(QCoreApplication::translate("TPictureMenu", "Сохранить как PNG…"));
    QAction* svg = menu.addAction(QCoreApplication::translate("TPictureMenu", "Сохранить как SVG…"));
    // Returns null when the menu is dismissed, and then none of the branches below is taken.
    QAction* chosen = menu.exec(at);
    if (chosen == copy) Copy();
    if (chosen == png) Save("png", "PNG (*.png)");
    if (chosen == svg) Save("svg", "SVG (*.svg)");
  }

  void Copy() {
    auto* data = new QMimeData;
    data->setImageData(Raster(m_source));
    if (m_source.Text) data->setText(m_source.Text());
    // The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
  }

  void Save(const QString& format, const QString& filter) {
    m_dialog->SetFilters({filter});
    if (!m_dialog->Execute()) return;
    QString path = m_dialog->FileName();
    // "plot" becomes "plot.png", while a name with a suffix is kept as typed; the format follows
    // the menu item either way.
    if (QFileInfo(path).suffix().isEmpty()) path += "." + format;
    const QString problem = WritePicture(m_source, path, format);
    if (!problem.isEmpty()) throw Exception(problem);
  }

  QWidget* m_control;
  TPictureSource m_source;
  TSaveDialog* m_dialog;  // one per control, so each remembers its own folder
};

}  // namespace

void AttachPictureMenu(QWidget* control, TPictureSource source) { new PictureMenu(control, std::move(source)); }

QString WritePicture(const TPictureSource& source, const QString& path, const QString& format) {
  // QSaveFile writes to a temporary file and replaces the target at commit, so an early return
  // leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failure(path, file);
  if (format == "svg") {
    const QSize size = source.Size();
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QFileInfo(path).completeBaseName());
    QPainter canvas(&svg);
    source.Paint(canvas);
    // Ending the painter completes the SVG document, which must happen before the commit.
    canvas.end();
  } else if (!Raster(source).save(&file, "PNG")) {
    file.cancelWriting();
    return Failure(path, file);
  }
  if (!file.commit()) return Failure(path, file);
  return {};
}
