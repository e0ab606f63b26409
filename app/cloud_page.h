#pragma once

#include <QObject>
#include <QSize>

#include "app/study_state.h"
#include "toolkit/application.h"
#include "toolkit/containers.h"
#include "toolkit/label.h"
#include "toolkit/point_cloud_view.h"

// The page "3D": the point cloud of the map the page "Диспаратность" shows, in the left
// camera's frame, coloured from the left frame, to be turned around with the pointer. The cloud
// is made when the page is shown and something it depends on (the map, the calibration) has
// changed since, so building maps costs nothing while the page is not looked at.
class TCloudPage : public QObject {
  Q_OBJECT

 public:
  TCloudPage(stereoprobe::app::StudyState& study, TForm& window, TPageControl& pages);

  TTabSheet* Sheet;
  TButton* ResetViewButton;
  TLabel* CloudInfo;
  TPointCloudView* CloudView;  // none where the platform has no OpenGL

  bool Shown() const;

 private:
  void ResetViewButtonClick(TObject* Sender);
  void MakeCloudWhenShown();
  void MakeCloud();
  void LayOut();
  bool eventFilter(QObject* watched, QEvent* event) override;

  stereoprobe::app::StudyState& m_study;
  TForm& m_window;
  TPageControl& m_pages;
  QSize m_designSize;      // the window's client size the page was laid out for
  bool m_outOfDate = true;  // the map or the calibration changed since the cloud was made
};

// The page "3D" of a window made with it.
TCloudPage& CloudPageOf(TForm& window);
