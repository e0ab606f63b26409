#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "app/panel_form.h"
#include "app/scene_panel.h"
#include "app/study_state.h"
#include "app/worker_job.h"
#include "rectify/rectify.h"
#include "toolkit/application.h"
#include "toolkit/components.h"
#include "toolkit/pair_preview.h"

namespace stereoprobe::app {

// A user's own pair made rectified and studied at once: "Ректифицировать…" rectifies the frames
// shown on a worker — from the pictures alone, or by the rig's stereo calibration that
// "Калибровка…" read — writes the result as a scene folder of its own and opens it (range and
// calibration set), then checks it as any pair is checked. Its window shows the two rectified
// frames with horizontal lines and the inlier matches, the figures, and keeps the scene on
// request. New frames from elsewhere stop a rectification under way and retire its result.
class RectifyPanel : public QObject {
  Q_OBJECT

 public:
  RectifyPanel(QWidget* sheet, StudyState& study, ScenePanel& scene, QObject* owner);

  TButton* RectifyButton;
  // The window "Ректификация", made when first needed (the main window owns it), and its controls.
  TForm* Window = nullptr;
  TPairPreview* Preview;
  TStaticText* StatusText;
  TStaticText* FiguresText;
  TButton* CancelButton;
  TButton* SaveSceneButton;
  TButton* CloseButton;
  TOpenDialog* SaveSceneDialog;

  void LayOut(int32_t grownWidth, int32_t grownHeight);

 private:
  void RectifyButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  void SaveSceneButtonClick(TObject* Sender);
  void CloseButtonClick(TObject* Sender);
  void MakeWindow();
  void Finished(rectify::Outcome outcome);
  void Show(const rectify::Rectified& rectified);
  void FramesChanged();
  void Retire(const QString& status);

  StudyState& m_study;
  ScenePanel& m_scene;
  QWidget* m_sheet;
  WorkerJob<rectify::Outcome> m_job;
  std::shared_ptr<const rectify::Rectified> m_result;  // the scene shown, while its frames are
  std::unique_ptr<QTemporaryDir> m_folder;             // where that scene was written
  bool m_openingResult = false;
};

}  // namespace stereoprobe::app
