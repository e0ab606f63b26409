#pragma once

#include <QObject>
#include <QSize>

#include "app/map_panel.h"
#include "app/match_options_panel.h"
#include "app/rectify_panel.h"
#include "app/row_study_panel.h"
#include "app/scene_panel.h"
#include "app/study_state.h"
#include "toolkit/application.h"
#include "toolkit/containers.h"

// The second page of the window, "Диспаратность": the rule's options along the top, the study
// of the left aim's row on the left, the whole map on the right. It observes the study state
// and asks it to aim; it knows no other page. Its keys (Ctrl+M for the best match, the arrows
// to nudge the aims) are the window's while the page is shown.
class TDisparityPage : public QObject {
  Q_OBJECT

 public:
  TDisparityPage(stereoprobe::app::StudyState& study, TForm& window, TPageControl& pages);

  TTabSheet* Sheet;
  stereoprobe::app::MatchOptionsPanel* Options;
  stereoprobe::app::RowStudyPanel* Row;
  stereoprobe::app::MapPanel* Map;
  stereoprobe::app::ScenePanel* Scene;
  stereoprobe::app::RectifyPanel* Rectify;

  bool Shown() const;
  // Moves a side's aim by one frame pixel, kept inside the frame.
  void Nudge(stereoprobe::Side side, int32_t dx, int32_t dy);

 private:
  void BindKeys();
  void LayOut();
  bool eventFilter(QObject* watched, QEvent* event) override;

  stereoprobe::app::StudyState& m_study;
  TForm& m_window;
  TPageControl& m_pages;
  QSize m_designSize;      // the window's client size as designed: the smallest it may get
  QSize m_pageDesignSize;  // the page control's, at that window size
};

// The page "Диспаратность" of a window made with it.
TDisparityPage& DisparityPageOf(TForm& window);
