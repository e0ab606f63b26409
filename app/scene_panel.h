#pragma once

#include <QObject>

#include "app/worker_job.h"
#include "app/match_options_panel.h"
#include "app/panel_form.h"
#include "app/study_state.h"
#include "engine/rectification.h"
#include "rectify/stereo_calibration.h"
#include "toolkit/components.h"

namespace stereoprobe::app {

// Scenes as datasets lay them out and the question every own pair raises: opening a scene
// folder (both frames, the calibration, the range from its ndisp and the ground truth), the
// calibration beside a left frame loaded by itself, and the check whether the pair is
// rectified, run on a worker.
class ScenePanel : public QObject {
  Q_OBJECT

 public:
  ScenePanel(QWidget* sheet, StudyState& study, MatchOptionsPanel& options, QObject* owner);

  TButton* OpenSceneButton;
  TButton* CalibrationButton;
  TButton* RectificationButton;
  TStaticText* RectificationText;
  TOpenDialog* SceneDialog;
  TOpenDialog* CalibrationDialog;

  // Loads the scene in `folder`; a refusal is an exception with the reason.
  void OpenScene(const QString& folder);
  // Checks whether the frames shown are rectified, on a worker; the verdict replaces the text.
  void StartCheck();
  // A rig's stereo calibration read through "Калибровка…" for the raw frames it rectifies; none
  // before one is read and once a scene (which brings its own calibration) is opened.
  const std::optional<rectify::StereoCalibration>& StereoCalibration() const { return m_stereo; }
  void LayOut(int32_t grownWidth, int32_t grownHeight);

 private:
  void OpenSceneButtonClick(TObject* Sender);
  void CalibrationButtonClick(TObject* Sender);
  void ReadStereoCalibration(const QString& file);
  void RectificationButtonClick(TObject* Sender);
  void FramesChanged(Side side);
  void ShowRectification(const engine::RectificationReport& report);
  QString CalibrationProblem(const io::Calibration& calibration, const QString& file, int32_t width,
                             int32_t height) const;

  StudyState& m_study;
  MatchOptionsPanel& m_options;
  WorkerJob<engine::RectificationOutcome> m_check;
  std::optional<rectify::StereoCalibration> m_stereo;
  bool m_openingScene = false;  // while a scene loads its own frames and calibration
};

}  // namespace stereoprobe::app
