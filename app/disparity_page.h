#pragma once

#include <QObject>
#include <QShortcut>
#include <optional>

#include "app/map_job.h"
#include "core/stereo_pair.h"
#include "core/view_geometry.h"
#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/scores.h"
#include "toolkit/chart.h"
#include "toolkit/colour_bar.h"
#include "toolkit/containers.h"
#include "toolkit/heat_table.h"
#include "toolkit/image.h"
#include "toolkit/inputs.h"
#include "toolkit/label.h"
#include "toolkit/scroll_box.h"
#include "toolkit/slice_view.h"
#include "toolkit/static_text.h"
#include "toolkit/save_dialog.h"

class TForm1;

// The second page of the window, "Диспаратность": for the left aim, the cost curve along the
// row, the row's cost slice and the table again as a heat map; the best match; the whole map
// built on a worker thread, its view, readout, ground truth, scores and saving. Every control
// is built from the page's form description (disparity_page_form.cpp); the aims, the radius and
// the frames are the first page's, and aiming goes through the first page's own machinery.
class TDisparityPage : public QObject {
  Q_OBJECT

 public:
  explicit TDisparityPage(TForm1& form);

  TTabSheet* TabSheet2;
  TLabel* Label7;
  TSpinEdit* SpinEdit1;
  TLabel* Label8;
  TSpinEdit* SpinEdit2;
  TCheckBox* CheckBox1;
  TSpinEdit* SpinEdit3;
  TCheckBox* CheckBox2;
  TSpinEdit* SpinEdit4;
  TCheckBox* CheckBox3;
  TButton* Button3;
  TButton* Button4;
  TProgressBar* ProgressBar1;
  TChart* Chart1;
  TLabel* Label9;
  TLabel* Label10;
  TButton* Button5;
  TSliceView* PaintBox1;
  THeatTable* PaintBox2;
  TLabel* Label11;
  TComboBox* ComboBox1;
  TComboBox* ComboBox2;
  TButton* Button6;
  TLabel* Label12;
  TSpinEdit* SpinEdit5;
  TButton* Button7;
  TButton* Button8;
  TButton* Button9;
  TLabel* Label13;
  TScrollBox* ScrollBox3;
  TImage* Image6;
  TColourBar* ColourBar1;
  TStaticText* StaticText1;
  TStaticText* StaticText2;
  TSaveDialog* SaveDialog1;

  // Handlers of the page's controls and keys.
  void RangeChange(TObject* Sender);
  void OptionChange(TObject* Sender);
  void Chart1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Chart1Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  void Button6Click(TObject* Sender);
  void Button7Click(TObject* Sender);
  void Button8Click(TObject* Sender);
  void Button9Click(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void ComboBox2Change(TObject* Sender);
  void Image6MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Image6Click(TObject* Sender);
  void Nudge(stereoprobe::Side side, int32_t dx, int32_t dy);

  // What the first page tells: an aim, the radius or a frame changed.
  void AimChanged();
  void RadiusChanged();
  void FrameLoaded();
  // Aims the right frame at the winner of the left aim's curve (Ctrl+M anywhere).
  void BestMatch();

 private:
  // What the shown slice was computed for: it is recomputed only when one of them changes.
  struct SliceKey {
    int32_t y, radius, minDisparity, maxDisparity;
    friend bool operator==(const SliceKey&, const SliceKey&) = default;
  };

  friend void BuildDisparityPage(TDisparityPage& page, TForm1& form);

  stereoprobe::FramePoint AimOf(stereoprobe::Side side) const;
  int32_t Radius() const;
  stereoprobe::engine::MatchParams Params() const;
  std::vector<int32_t> CurveAt(stereoprobe::FramePoint leftAim,
                               const stereoprobe::engine::MatchParams& params) const;
  std::vector<QPointF> FitAround(const stereoprobe::engine::CurveWinner& winner,
                                 int32_t minDisparity) const;

  void Study();
  // Only a shown page is worth the work; a page shown later studies afresh when shown.
  void StudyWhenShown();
  void ShowCurve(stereoprobe::FramePoint left, stereoprobe::FramePoint right);
  void ShowSlice(stereoprobe::FramePoint left);
  void ShowTable(stereoprobe::FramePoint left, stereoprobe::FramePoint right);
  float TruthAt(stereoprobe::FramePoint at) const;

  void MapInputsChanged();
  void MapBuilt(stereoprobe::app::MapJob::Built built);
  void ShowMapState(const QString& state);
  void ShowMap();
  void ApplyMapScale();
  void ShowScores();
  void Layout();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TForm1& Form;
  stereoprobe::app::MapJob Job;
  QSize DesignSize;      // the window's client size as designed: the smallest it may get
  QSize PageDesignSize;  // the page control's, at that window size
  std::vector<int32_t> Curve;  // the shown cost curve, from the range's minimum up
  std::optional<SliceKey> ShownSlice;
  std::vector<int32_t> SliceWinners;  // per X of the shown slice: d*

  std::optional<stereoprobe::engine::DisparityResult> Map;
  QImage MapPicture;  // the map in colour over its range, drawn by the worker
  stereoprobe::engine::MatchParams MapParams;       // those the shown map was built with
  stereoprobe::engine::MatchParams BuildingParams;  // those of the build under way
  std::optional<stereoprobe::engine::GroundTruth> Truth;
  float MapScale = 1;  // screen pixels per map pixel
  stereoprobe::FramePoint MapPointer{0, 0};
};

// Builds every control of the page from its form description inside the form's page control,
// and binds the events and the keys.
void BuildDisparityPage(TDisparityPage& page, TForm1& form);
// Places every control of the page for a window grown by that many pixels beyond its design
// size.
void LayOutDisparityPage(TDisparityPage& page, int32_t grownWidth, int32_t grownHeight);
