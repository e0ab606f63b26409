/*
 * Writes the shown run to disk, either as a map in one of three forms or as a coloured point
 * cloud. Both savers take the run from the display, refuse by throwing an Exception with a message
 * for the user, ask for a path, convert the run's data and check the writer's verdict. Cancelling
 * the dialog ends the save without a message. The cloud also needs the study, for the calibration
 * and the left frame's colours.
 */
#include "app/map_exports.h"

#include <QFile>

#include "app/map_display.h"
#include "app/map_panel.h"
#include "engine/depth.h"
#include "engine/frame_colours.h"
#include "engine/pair_view.h"
#include "io/map_files.h"
#include "io/ply_file.h"

namespace stereoprobe::app {

namespace {

// The order must match the filters MapPanel::MakeDialogs gives SaveDialog, since SaveMap switches
// on the index of the chosen one.
enum SaveKind { kPfm = 0, kKitti = 1, kColour = 2 };  // the filters of the save dialog

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MapExports::MapExports(MapPanel& panel, StudyState& study, const MapDisplay& display)
    : QObject(&panel), m_panel(panel), m_study(study), m_display(display) {}

void MapExports::SaveMap() {
  const std::shared_ptr<const MapRun>& shown = m_display.Shown();
  if (!shown) throw Exception(tr("Карта ещё не построена"));
  if (!m_panel.SaveDialog->Execute()) return;
  const engine::DisparityResult& map = shown->map;
  const engine::MatchParams& params = shown->params;
  const std::string path = QFile::encodeName(m_panel.SaveDialog->FileName()).toStdString();
  io::WriteVerdict verdict;
  switch (m_panel.SaveDialog->FilterIndex()) {
    case kPfm: verdict = io::writePfm(path, map.disparity, map.width, map.height); break;
    case kKitti:
      // Both range checks look at the range the run was built with, not at the disparities found:
      // a run over -8..64 is refused even if no estimate in it is negative.
      if (params.minDisparity < 0) throw Exception(tr("16-битный PNG не хранит отрицательных диспаратностей"));
      // round(d * 256) in 16 bits: the form ends at 65535 / 256 = 255.996 pixels.
      if (params.maxDisparity > io::kKittiMaxDisparity) {
        throw Exception(tr("16-битный PNG, как в KITTI, хранит диспаратности до 255.99, а диапазон карты доходит до %1")
                            .arg(params.maxDisparity));
      }
      verdict = io::writePng(path, io::kittiImage(map.disparity, map.width, map.height));
      break;
    case kColour:
    // Writes the estimate's picture kept in the run, whichever view the page shows now.
    default: verdict = io::writePng(path, shown->picture);
  }
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}

// One point per pixel with a depth, coloured from the left frame the map was built from.
void MapExports::SaveCloud() {
  const std::shared_ptr<const MapRun>& shown = m_display.Shown();
  if (!shown) throw Exception(tr("Карта ещё не построена"));
  if (!m_study.calibration()) {
    throw Exception(tr("Нет калибровки: откройте сцену или положите calib.txt рядом с левым кадром"));
  }
  if (!m_study.calibration()->camera) {
    throw Exception(tr("В калибровке нет геометрии (cam0, doffs, baseline), только диапазон: точек в пространстве не получить"));
  }
  // The colours are sampled below from the study's current pair, not from the run, so after a
  // change of frames the points would be painted from another picture.
  if (shown->frames != m_study.framesGeneration()) {
    throw Exception(tr("Кадры сменились после построения: постройте карту заново"));
  }
  if (!m_panel.CloudDialog->Execute()) return;
  const engine::DisparityResult& map = shown->map;
  const std::vector<uint8_t> colours = engine::rgbOf(engine::sampleViewOf(m_study.pair(), Side::Left));
  const std::vector<engine::CloudPoint> points =
      engine::pointCloud(map.disparity, map.width, map.height, *m_study.calibration()->camera, colours);
  const io::WriteVerdict verdict = io::writePly(QFile::encodeName(m_panel.CloudDialog->FileName()).toStdString(),
                                                points, io::PlyForm::BinaryLittleEndian);
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}

}  // namespace stereoprobe::app
