#include "app/disparity_page.h"

#include <QEvent>
#include <algorithm>

#include "app/unit1.h"
#include "core/decimal.h"
#include "core/shift_table.h"
#include "core/study_text.h"
#include "engine/pair_view.h"

using stereoprobe::FramePoint;
using stereoprobe::Side;
namespace engine = stereoprobe::engine;

namespace {

const QColor kWinnerColour(220, 0, 0);
const QColor kRightAimColour(0, 120, 255);
const QColor kTruthColour(0, 160, 60);
const QColor kWinnerPathColour(255, 60, 60);
const QColor kTruthLineColour(60, 220, 90);
constexpr int kTruthLineWidth = 3;  // pixels

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TDisparityPage::TDisparityPage(TForm1& form)
    : QObject(&form),
      Form(form),
      Job([this](double done) { ProgressBar1->SetPosition(static_cast<int>(done * ProgressBar1->Max())); },
          [this](stereoprobe::app::MapJob::Built built) { MapBuilt(std::move(built)); }) {
  BuildDisparityPage(*this, form);
  DesignSize = form.size();
  PageDesignSize = form.PageControl1->size();
  // The window may grow for this page; the first page keeps its fixed layout at the top left.
  form.setMinimumSize(DesignSize);
  form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  form.installEventFilter(this);
  // Shown, the page itself holds the focus, so that the arrow keys nudge the aims instead of
  // stepping whichever spin box the page control would hand the focus to.
  TabSheet2->setFocusPolicy(Qt::ClickFocus);
  connect(form.PageControl1, &QTabWidget::currentChanged, TabSheet2, [this] {
    if (Form.PageControl1->currentWidget() == TabSheet2) TabSheet2->setFocus();
    Dispatch([this] { StudyWhenShown(); });
  });
  Button4->setEnabled(false);
  ShowMap();
}

bool TDisparityPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Form && event->type() == QEvent::Resize) Layout();
  return QObject::eventFilter(watched, event);
}

void TDisparityPage::Layout() {
  const int grownWidth = Form.width() - DesignSize.width();
  const int grownHeight = Form.height() - DesignSize.height();
  Form.PageControl1->SetBounds(0, 0, PageDesignSize.width() + grownWidth,
                               PageDesignSize.height() + grownHeight);
  LayOutDisparityPage(*this, grownWidth, grownHeight);
}

FramePoint TDisparityPage::AimOf(Side side) const {
  if (side == Side::Left) return {StrToInt(Form.Edit4->Text()), StrToInt(Form.Edit5->Text())};
  return {StrToInt(Form.Edit8->Text()), StrToInt(Form.Edit9->Text())};
}

// The radius the table uses: the spin edit's integer (0 for text that is none, as its Value
// gives), brought into the table's limits. Read without Value, which would rewrite the text.
int32_t TDisparityPage::Radius() const {
  return stereoprobe::effectiveRadius(
      stereoprobe::parseDecimal(Form.CSpinEdit1->Text().toStdString()).value_or(0));
}

engine::MatchParams TDisparityPage::Params() const {
  engine::MatchParams params;
  params.radius = Radius();
  params.minDisparity = SpinEdit1->Value();
  params.maxDisparity = SpinEdit2->Value();
  if (CheckBox1->Checked()) params.uniquenessPercent = SpinEdit3->Value();
  if (CheckBox2->Checked()) params.leftRightTolerance = SpinEdit4->Value();
  params.subpixel = CheckBox3->Checked();
  return params;
}

std::vector<int32_t> TDisparityPage::CurveAt(FramePoint leftAim, const engine::MatchParams& params) const {
  const stereoprobe::TStereoPair& pair = Form.StereoPair();
  return engine::costCurve(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right),
                           leftAim.x, leftAim.y, params.radius, params.minDisparity,
                           params.maxDisparity);
}

void TDisparityPage::AimChanged() { StudyWhenShown(); }

void TDisparityPage::RadiusChanged() {
  MapInputsChanged();
  StudyWhenShown();
}

void TDisparityPage::FrameLoaded() {
  ShownSlice.reset();
  const stereoprobe::TStereoPair& pair = Form.StereoPair();
  if (Truth && (Truth->width != pair.FrameWidth || Truth->height != pair.FrameHeight)) {
    Truth.reset();
    ShowScores();
  }
  MapInputsChanged();
  StudyWhenShown();
}

// The range is kept within the engine's limits by moving the other end: the end the user
// moved stays where it was put.
void TDisparityPage::RangeChange(TObject* Sender) {
  const int widest = engine::kMaxDisparityCount - 1;
  const int low = SpinEdit1->Value();
  const int high = SpinEdit2->Value();
  if (Sender == SpinEdit1) {
    SpinEdit2->SetValue(std::clamp(high, low, low + widest));
  } else {
    SpinEdit1->SetValue(std::clamp(low, high - widest, high));
  }
  MapInputsChanged();
  StudyWhenShown();
}

void TDisparityPage::OptionChange(TObject*) {
  MapInputsChanged();
  StudyWhenShown();
}

void TDisparityPage::StudyWhenShown() {
  if (Form.PageControl1->currentWidget() == TabSheet2) {
    Study();
  }
}

void TDisparityPage::Study() {
  const FramePoint left = AimOf(Side::Left);
  const FramePoint right = AimOf(Side::Right);
  ShowCurve(left, right);
  ShowSlice(left);
  ShowTable(left, right);
}

void TDisparityPage::ShowCurve(FramePoint left, FramePoint right) {
  const engine::MatchParams params = Params();
  Curve = CurveAt(left, params);
  Chart1->SetSeries(params.minDisparity, Curve);
  const engine::CurveWinner winner = engine::winnerOf(Curve, params.minDisparity);
  std::vector<TChartMark> marks{{static_cast<double>(winner.disparity), kWinnerColour, "d*"}};
  if (right.y == left.y) marks.push_back({static_cast<double>(left.x - right.x), kRightAimColour, "R"});
  const float truth = TruthAt(left);
  if (std::isfinite(truth)) marks.push_back({truth, kTruthColour, "gt"});
  Chart1->SetMarks(std::move(marks));
  Chart1->SetFit(params.subpixel ? FitAround(winner, params.minDisparity) : std::vector<QPointF>{});
  std::string text = "d* " + stereoprobe::decimalText(winner.disparity) + "  C " +
                     stereoprobe::decimalText(winner.cost) + "  ratio " +
                     stereoprobe::fixedText(winner.peakRatio, 2);
  if (params.subpixel) text += "  subpixel d " + stereoprobe::fixedText(winner.subpixelDisparity, 2);
  Label10->SetCaption(Text(text));
}

// The parabola through the winner and its two neighbours, drawn across them, where the
// subpixel rule applies (the winner inside the range, the curve bending upwards there).
std::vector<QPointF> TDisparityPage::FitAround(const engine::CurveWinner& winner, int32_t minDisparity) const {
  const size_t at = static_cast<size_t>(winner.disparity - minDisparity);
  if (winner.subpixelDisparity == winner.disparity || at == 0 || at + 1 >= Curve.size()) return {};
  constexpr int kSteps = 24;  // segments of the drawn parabola
  std::vector<QPointF> points;
  for (int step = 0; step <= kSteps; ++step) {
    const double offset = -1.0 + 2.0 * step / kSteps;
    points.emplace_back(winner.disparity + offset,
                        stereoprobe::parabolaAt(Curve[at - 1], Curve[at], Curve[at + 1], offset));
  }
  return points;
}

void TDisparityPage::ShowSlice(FramePoint left) {
  const engine::MatchParams params = Params();
  const SliceKey key{left.y, params.radius, params.minDisparity, params.maxDisparity};
  if (ShownSlice != key) {
    const stereoprobe::TStereoPair& pair = Form.StereoPair();
    engine::CostSlice slice =
        engine::costSlice(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right),
                          left.y, params.radius, params.minDisparity, params.maxDisparity);
    PaintBox1->SetGrid(slice.width, slice.count, slice.minDisparity, slice.cost);
    SliceWinners = std::move(slice.winner);
    ShownSlice = key;
  }
  // The truth goes first and wider: where the winners follow it, they show red on green.
  std::vector<TSlicePath> paths;
  if (Truth && left.y >= 1 && left.y <= Truth->height) {
    const auto row = Truth->disparity.begin() + static_cast<ptrdiff_t>(left.y - 1) * Truth->width;
    paths.push_back({std::vector<float>(row, row + Truth->width), kTruthLineColour, kTruthLineWidth});
  }
  paths.push_back({std::vector<float>(SliceWinners.begin(), SliceWinners.end()), kWinnerPathColour});
  PaintBox1->SetPaths(std::move(paths));
  PaintBox1->SetMarkedColumn(left.x);
}

void TDisparityPage::ShowTable(FramePoint left, FramePoint right) {
  const stereoprobe::ShiftTable table =
      stereoprobe::compareNeighbourhoods(Form.StereoPair(), left, right, Radius());
  std::vector<int32_t> values;
  std::vector<bool> outlined(stereoprobe::kTableSide * stereoprobe::kTableSide, false);
  for (const auto& line : table) values.insert(values.end(), line.begin(), line.end());
  for (const stereoprobe::TableCell& cell : stereoprobe::smallestCells(table)) {
    outlined[static_cast<size_t>(cell.line * stereoprobe::kTableSide + cell.column)] = true;
  }
  PaintBox2->SetCells(stereoprobe::kTableSide, std::move(values), std::move(outlined));
  // Across: the right window's shift i = -3..+3; down: n = +3 (rows above) .. -3.
  QStringList across;
  QStringList down;
  for (int32_t k = 0; k < stereoprobe::kTableSide; ++k) {
    across << QString::asprintf("%+d", k - stereoprobe::kShiftLimit);
    down << QString::asprintf("%+d", stereoprobe::kShiftLimit - k);
  }
  PaintBox2->SetCaptions(across, down);
  Label11->SetCaption(Text(stereoprobe::aimOffsetText(left, right)));
}

float TDisparityPage::TruthAt(FramePoint at) const {
  if (!Truth || at.x < 1 || at.y < 1 || at.x > Truth->width || at.y > Truth->height) return NAN;
  return Truth->disparity[static_cast<size_t>(at.y - 1) * Truth->width + (at.x - 1)];
}

void TDisparityPage::Chart1MouseMove(TObject*, TShiftState, int X, int) {
  if (Curve.empty()) return;
  const int d = Chart1->SeriesXAt(X);
  const int32_t cost = Curve[static_cast<size_t>(d - Chart1->FirstX())];
  Label9->SetCaption("d " + IntToStr(d) + "  C " + IntToStr(cost));
}

// As a click on the right image at (x - d, y) would: the right view scrolls, its sight moves
// and the table is rebuilt.
void TDisparityPage::Chart1Click(TObject*) {
  if (Curve.empty()) return;
  const FramePoint left = AimOf(Side::Left);
  Form.AimAt(Side::Right, {left.x - Chart1->SeriesXAt(Chart1->Clicked().x()), left.y});
}

void TDisparityPage::Button5Click(TObject*) { BestMatch(); }

void TDisparityPage::BestMatch() {
  const engine::MatchParams params = Params();
  const FramePoint left = AimOf(Side::Left);
  const engine::CurveWinner winner = engine::winnerOf(CurveAt(left, params), params.minDisparity);
  Form.AimAt(Side::Right, {left.x - winner.disparity, left.y});
}

// One frame pixel at a time, kept inside the frame, as only a pixel of the image can be clicked.
void TDisparityPage::Nudge(Side side, int32_t dx, int32_t dy) {
  const stereoprobe::TStereoPair& pair = Form.StereoPair();
  const FramePoint aim = AimOf(side);
  Form.AimAt(side, {std::clamp(aim.x + dx, 1, pair.FrameWidth), std::clamp(aim.y + dy, 1, pair.FrameHeight)});
}
