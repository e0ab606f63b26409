/*
 * Studies the row of the left aim: the cost curve of the aimed pixel, the cost slice of its row
 * and a table comparing the windows at both aims. Changes of aims, radius, frames, truth or
 * options lead to Study if the page is shown. Box costs are computed at once; for other
 * aggregations a worker computes the row, and SliceArrived then replaces the slice and the winner.
 * A key of row, parameters and frames generation decides whether a slice must be recomputed and
 * whether an arriving one still fits.
 */
#include "app/row_study_panel.h"

#include <cmath>

#include "app/disparity_growth.h"
#include "core/decimal.h"
#include "core/shift_table.h"
#include "core/slice_window.h"
#include "core/study_text.h"
#include "engine/pair_view.h"
#include "toolkit/copy_source.h"
#include "toolkit/picture_menu.h"

namespace stereoprobe::app {

namespace {

using Panel = RowStudyPanel;
using growth::kBottomLeft;
using growth::kCurve;
using growth::kSlice;
using growth::kUnderCurve;

#define CONTROL(name) #name, &Panel::name

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member             parent   Left Top Width Height text                         accessible name     growth
{CONTROL(CurveChart),      kOnSheet,   8,  58,  488, 162, "",                          "cost curve",       kCurve},
{CONTROL(CurveReadout),    kOnSheet,   8, 226,  170,  13, "",                          "",                 kUnderCurve},
{CONTROL(WinnerLabel),     kOnSheet,   8, 242,  300,  13, "",                          "",                 kUnderCurve},
{CONTROL(BestMatchButton), kOnSheet, 316, 226,  180,  25, QT_TRANSLATE_NOOP("stereoprobe::app::RowStudyPanel", "Лучшее совпадение (Ctrl+M)"), "best match",      kUnderCurve},
{CONTROL(SliceView),       kOnSheet,   8, 260,  488, 156, "",                          "cost slice",       kSlice},
{CONTROL(HeatTable),       kOnSheet,   8, 420,  300, 106, "",                          "comparison table", kBottomLeft},
{CONTROL(AimOffsetLabel),  kOnSheet, 316, 424,  180,  13, "",                          "",                 kBottomLeft},
};
// clang-format on
#undef CONTROL

const QColor kWinnerColour(220, 0, 0);
const QColor kRightAimColour(0, 120, 255);
const QColor kTruthColour(0, 160, 60);
const QColor kWinnerPathColour(255, 60, 60);
const QColor kTruthLineColour(60, 220, 90);
constexpr int kTruthLineWidth = 3;  // pixels

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

RowStudyPanel::RowStudyPanel(QWidget* sheet, StudyState& study, const MatchOptionsPanel& options,
                             std::function<bool()> shown, QObject* owner)
    : QObject(owner),
      m_study(study),
      m_options(options),
      m_shown(std::move(shown)),
      m_sliceJob(this, {}) {
  buildPanel<Panel>(*this, sheet, kRows);
  CurveChart->OnMouseMove = Bind(this, &Panel::CurveChartMouseMove);
  CurveChart->OnClick = Bind(this, &Panel::CurveChartClick);
  BestMatchButton->OnClick = Bind(this, &Panel::BestMatchButtonClick);
  // Reads the curve at the time of copying. It gives the raw costs C, also while S is drawn beside
  // them.
  const auto curveText = [this] {
    return QString::fromStdString(curveTabSeparated(CurveChart->FirstX(), m_curve));
  };
  MakeCopyable(CurveChart, curveText);
  MakeCopyable(HeatTable, [this] { return QString::fromStdString(tableTabSeparated(m_table)); });
  AttachPictureMenu(CurveChart, {[this] { return CurveChart->size(); },
                                 [this](QPainter& canvas) { CurveChart->Render(canvas); }, curveText});
  AttachPictureMenu(SliceView, {[this] { return SliceView->size(); },
                                [this](QPainter& canvas) { SliceView->Render(canvas); }, {}});

  const auto restudy = [this] { Dispatch([this] { StudyWhenShown(); }); };
  // The workers' snapshot is of the frames it was taken from.
  const auto resliced = [this] {
    // Dropped even when the page is hidden, so that the next call of Frames takes the new
    // pictures. A worker still running keeps the old snapshot alive through its own pointer.
    m_frames.reset();
    Dispatch([this] { StudyWhenShown(); });
  };
  connect(&study, &StudyState::aimed, this, restudy);
  connect(&study, &StudyState::radiusChanged, this, restudy);
  connect(&study, &StudyState::framesChanged, this, resliced);
  connect(&study, &StudyState::truthChanged, this, restudy);
  connect(&options, &MatchOptionsPanel::changed, this, restudy);
}

void RowStudyPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

engine::MatchParams RowStudyPanel::Params() const { return m_options.Params(); }

// Gives the raw costs whatever aggregation is chosen: the parameters are copied and set to Box, as
// aggregated costs are computed for a whole row on the worker.
std::vector<int32_t> RowStudyPanel::CurveAt(FramePoint leftAim, const engine::MatchParams& params) const {
  engine::MatchParams raw = params;
  raw.aggregation = engine::Aggregation::Box;
  const TStereoPair& pair = m_study.pair();
  return engine::pixelCurves(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right),
                             leftAim.x, leftAim.y, raw).cost;
}

void RowStudyPanel::StudyWhenShown() {
  if (m_shown()) Study();
}

void RowStudyPanel::Study() {
  const FramePoint left = m_study.aim(Side::Left);
  const FramePoint right = m_study.aim(Side::Right);
  // The curve goes first: ShowCurve clears the aggregated curve and stores the right aim, and
  // ShowSlice may then put the aggregated curve back at once from a row it still has.
  ShowCurve(left, right);
  ShowSlice(left);
  ShowTable(left, right);
}

// The column is left out, so an aim moved along its row reuses the slice. The frames generation is
// in, because the same row and parameters mean other costs after a load.
RowStudyPanel::SliceKey RowStudyPanel::KeyOf(FramePoint left) const {
  return {left.y, Params(), m_study.framesGeneration()};
}

void RowStudyPanel::ShowCurve(FramePoint left, FramePoint right) {
  const engine::MatchParams params = Params();
  m_curve = CurveAt(left, params);
  m_aggregated.reset();
  CurveChart->SetSeries(params.minDisparity, m_curve);
  CurveChart->SetSecondSeries({}, {}, {});
  m_rightAim = right;
  if (params.aggregation == engine::Aggregation::Box) {
    ShowWinner(engine::winnerOf(m_curve, params.minDisparity), params, false);
  } else {
    // The aggregated curve comes with its row (ShowSlice); the raw one shows meanwhile.
    CurveChart->SetMarks({});
    // No parabola or marks of the raw curve meanwhile, since the winner of C can differ from that
    // of S.
    CurveChart->SetFit({});
    WinnerLabel->SetCaption(tr("S считается…"));
  }
}

void RowStudyPanel::ShowWinner(const engine::CurveWinner& winner, const engine::MatchParams& params,
                               bool aggregated) {
  const FramePoint left = m_study.aim(Side::Left);
  const FramePoint right = m_rightAim;
  std::vector<TChartMark> marks{{static_cast<double>(winner.disparity), kWinnerColour, aggregated ? "S d*" : "d*"}};
  // The right aim has a place on the disparity axis only when it lies on the same row: left x 120
  // and right x 100 put the mark at 20.
  if (right.y == left.y) marks.push_back({static_cast<double>(left.x - right.x), kRightAimColour, "R"});
  const float truth = m_study.truthAt(left);
  if (std::isfinite(truth)) marks.push_back({truth, kTruthColour, "gt"});
  CurveChart->SetMarks(std::move(marks));
  // The parabola is drawn through the raw curve's points only: the chart shows S scaled.
  const bool fit = params.subpixel && !aggregated;
  CurveChart->SetFit(fit ? FitAround(winner, params.minDisparity) : std::vector<QPointF>{});
  // The cost is the one of the curve the winner was taken from. For S that is the undivided sum,
  // so with 8 paths a label of S 800 belongs to a point drawn at 100.
  std::string text = std::string(aggregated ? "S: " : "") + "d* " + decimalText(winner.disparity) + "  " +
                     (aggregated ? "S " : "C ") + decimalText(winner.cost) + "  ratio " + fixedText(winner.peakRatio, 2);
  if (params.subpixel) text += "  subpixel d " + fixedText(winner.subpixelDisparity, 2);
  WinnerLabel->SetCaption(Text(text));
}

// The parabola through the winner and its two neighbours, drawn across them, where the
// subpixel rule applies (the winner inside the range, the curve bending upwards there).
std::vector<QPointF> RowStudyPanel::FitAround(const engine::CurveWinner& winner, int32_t minDisparity) const {
  // The position in the curve, which starts at minDisparity: winner 12 in a range from 10 is at
  // index 2.
  const size_t at = static_cast<size_t>(winner.disparity - minDisparity);
  // A subpixel value equal to the winner means that there is nothing to draw, and a winner at
  // either end of the range lacks a neighbour, so the reads below would leave the curve.
  if (winner.subpixelDisparity == winner.disparity || at == 0 || at + 1 >= m_curve.size()) return {};
  constexpr int kSteps = 24;  // segments of the drawn parabola
  std::vector<QPointF> points;
  for (int step = 0; step <= kSteps; ++step) {
    // Runs from one disparity below the winner to one above: step 0 gives -1, step 12 gives 0,
    // step 24 gives +1.
    const double offset = -1.0 + 2.0 * step / kSteps;
    points.emplace_back(winner.disparity + offset,
                        parabolaAt(m_curve[at - 1], m_curve[at], m_curve[at + 1], offset));
  }
  return points;
}

void RowStudyPanel::ShowSlice(FramePoint left) {
  const engine::MatchParams params = Params();
  const SliceKey key = KeyOf(left);
  const bool aggregated = params.aggregation != engine::Aggregation::Box;
  // The slice is computed only for a new key. The key is stored before the job starts, for
  // SliceArrived to compare with, and the old aggregated row is dropped so that its curve cannot
  // be shown for the new row.
  if (m_shownSlice != key) {
    m_shownSlice = key;
    m_aggregatedRow.reset();
    const TStereoPair& pair = m_study.pair();
    // The raw slice at once; with aggregation, the aggregated one replaces it when it comes.
    engine::MatchParams raw = params;
    raw.aggregation = engine::Aggregation::Box;
    engine::CostSlice slice = engine::costSlice(engine::sampleViewOf(pair, Side::Left),
                                                engine::sampleViewOf(pair, Side::Right), left.y, raw);
    SliceView->SetGrid(slice.width, slice.count, slice.minDisparity, slice.cost,
                       sliceCellsInside(left.y, params.radius, params.minDisparity, params.maxDisparity,
                                        pair.FrameWidth, pair.FrameHeight));
    m_sliceWinners = std::move(slice.winner);
    // Rows count from 1, and an aim may lie outside the frame; then no aggregated row is requested
    // and a job for an earlier row is cancelled below.
    if (aggregated && left.y >= 1 && left.y <= pair.FrameHeight) {
      const std::shared_ptr<const engine::StereoSnapshot> frames = Frames();
      // The worker gets the snapshot and the key by value, so it reads neither the study nor the
      // controls, and a load in the meantime does not reach it.
      m_sliceJob.start([frames, key](const std::atomic<bool>& stop, std::atomic<double>&) {
        auto outcome = engine::costSlice(*frames, key.y, key.method, {}, &stop);
        if (auto* slice = std::get_if<engine::CostSlice>(&outcome)) return std::move(*slice);
        // An outcome that is not a slice becomes an empty one, which SliceArrived drops by its
        // count of 0.
        return engine::CostSlice{};
      });
      // The handler carries the key its job was started for, so that a row the user has since left
      // can be recognised on arrival.
      m_sliceJob.setDone([this, key](WorkerJob<engine::CostSlice>::Outcome outcome) {
        Dispatch([&] { SliceArrived(key, std::move(outcome.result)); });
      });
    } else {
      m_sliceJob.cancel();
    }
  }
  // Done on every call, even for an unchanged key: the marked column and the truth are not part of
  // the key.
  ShowSlicePaths(left);
  // With the row still there the aggregated curve is back at once; otherwise this does nothing,
  // and SliceArrived calls it again.
  if (aggregated) ShowAggregatedCurve();
}

void RowStudyPanel::ShowSlicePaths(FramePoint left) {
  // The truth goes first and wider: where the winners follow it, they show red on green.
  std::vector<TSlicePath> paths;
  const auto& truth = m_study.truth();
  if (truth && left.y >= 1 && left.y <= truth->height) {
    // The map is stored row after row and y counts from 1: row 3 of a map 640 wide starts at 2 *
    // 640 = 1280. The height check above uses the truth's own size, not the frames'.
    const auto row = truth->disparity.begin() + static_cast<ptrdiff_t>(left.y - 1) * truth->width;
    paths.push_back({std::vector<float>(row, row + truth->width), kTruthLineColour, kTruthLineWidth});
  }
  paths.push_back({std::vector<float>(m_sliceWinners.begin(), m_sliceWinners.end()), kWinnerPathColour});
  SliceView->SetPaths(std::move(paths));
  SliceView->SetMarkedColumn(left.x);
}

void RowStudyPanel::SliceArrived(const SliceKey& key, std::optional<engine::CostSlice> slice) {
  // Turns back a slice for another row, method or set of frames, a job that ended without a
  // result, and an empty slice; the raw slice then stays on show.
  if (m_shownSlice != key || !slice || slice->count == 0) return;
  SliceView->SetGrid(slice->width, slice->count, slice->minDisparity, slice->cost);
  // Copied before the next line moves the slice away.
  m_sliceWinners = slice->winner;
  m_aggregatedRow = std::move(*slice);
  // The aim is read afresh, since it may have moved along the row while the worker was busy.
  ShowSlicePaths(m_study.aim(Side::Left));
  ShowAggregatedCurve();
}

// The aimed column of the aggregated row: S at the left aim for every d, drawn divided by the
// number of paths so that it shares the axis with C; its winner is the one the map takes.
void RowStudyPanel::ShowAggregatedCurve() {
  const FramePoint left = m_study.aim(Side::Left);
  // Columns count from 1, so an aim beside the frame has no curve; the row is also missing until
  // the worker has delivered it.
  if (!m_aggregatedRow || left.x < 1 || left.x > m_aggregatedRow->width) return;
  const engine::MatchParams params = Params();
  const engine::CostSlice& row = *m_aggregatedRow;
  std::vector<int32_t> aggregated(static_cast<size_t>(row.count));
  for (int32_t k = 0; k < row.count; ++k) {
    // The costs lie disparity by disparity, each a full row wide: with a width of 640, k = 2 and x
    // = 5 give index 2 * 640 + 4 = 1284.
    aggregated[static_cast<size_t>(k)] = row.cost[static_cast<size_t>(k) * row.width + (left.x - 1)];
  }
  // A double, so that the division keeps its fraction: 803 over 8 paths is drawn at 100.375.
  const double paths = engine::pathCount(params.aggregation);
  std::vector<double> shown(aggregated.size());
  for (size_t k = 0; k < aggregated.size(); ++k) shown[k] = aggregated[k] / paths;
  // Stored with its pixel, parameters and frames generation, by which BestMatch decides whether it
  // still applies. The undivided sums are kept, as the winner is taken from them.
  m_aggregated = AggregatedCurve{left, params, m_study.framesGeneration(), aggregated};
  CurveChart->SetSecondSeries(std::move(shown), "C", tr("S / %1 (пути)").arg(static_cast<int>(paths)));
  ShowWinner(engine::winnerOf(aggregated, row.minDisparity), params, true);
}

// Taken on first need and then shared by the jobs that follow, so moving from row to row does not
// copy the frames again.
std::shared_ptr<const engine::StereoSnapshot> RowStudyPanel::Frames() {
  if (!m_frames) {
    const TStereoPair& pair = m_study.pair();
    m_frames = std::make_shared<const engine::StereoSnapshot>(engine::StereoSnapshot::take(
        engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right)));
  }
  return m_frames;
}

void RowStudyPanel::ShowTable(FramePoint left, FramePoint right) {
  const ShiftTable table = compareNeighbourhoods(m_study.pair(), left, right, m_study.radius());
  m_table = table;
  std::vector<int32_t> values;
  std::vector<bool> outlined(kTableSide * kTableSide, false);
  for (const auto& line : table) values.insert(values.end(), line.begin(), line.end());
  for (const TableCell& cell : smallestCells(table)) {
    outlined[static_cast<size_t>(cell.line * kTableSide + cell.column)] = true;
  }
  HeatTable->SetCells(kTableSide, std::move(values), std::move(outlined));
  // Across: the right window's shift i = -3..+3; down: n = +3 (rows above) .. -3.
  QStringList across;
  QStringList down;
  for (int32_t k = 0; k < kTableSide; ++k) {
    across << QString::asprintf("%+d", k - kShiftLimit);
    down << QString::asprintf("%+d", kShiftLimit - k);
  }
  HeatTable->SetCaptions(across, down);
  AimOffsetLabel->SetCaption(Text(aimOffsetText(left, right)));
}

void RowStudyPanel::CurveChartMouseMove(TObject*, TShiftState, int X, int) {
  // There is no curve before the first Study, hence nothing to index.
  if (m_curve.empty()) return;
  const int d = CurveChart->SeriesXAt(X);
  // Subtracting the first disparity turns the axis value into an index: d 12 on a curve from 10
  // reads element 2. This relies on SeriesXAt staying within the series.
  const int32_t cost = m_curve[static_cast<size_t>(d - CurveChart->FirstX())];
  CurveReadout->SetCaption("d " + IntToStr(d) + "  C " + IntToStr(cost));
}

// As a click on the right image at (x - d, y) would: the right view scrolls, its sight moves
// and the table is rebuilt.
void RowStudyPanel::CurveChartClick(TObject*) {
  if (m_curve.empty()) return;
  const FramePoint left = m_study.aim(Side::Left);
  // Disparity is left x minus right x: a click at d 12 with the left aim at 100 puts the right aim
  // at 88, on the left aim's row.
  m_study.setAim(Side::Right, {left.x - CurveChart->SeriesXAt(CurveChart->Clicked().x()), left.y});
}

void RowStudyPanel::BestMatchButtonClick(TObject*) { BestMatch(); }

// The winner of the rule the map uses: of this pixel's aggregated curve with semi-global
// aggregation once it has arrived, else (and meanwhile) of the raw one.
void RowStudyPanel::BestMatch() {
  const engine::MatchParams params = Params();
  const FramePoint left = m_study.aim(Side::Left);
  // Aims and options can change while the page is hidden and Study does not run, so the stored
  // curve counts only if pixel, parameters and frames all still match.
  const bool aggregated = params.aggregation != engine::Aggregation::Box && m_aggregated &&
                          m_aggregated->pixel == left && m_aggregated->method == params &&
                          m_aggregated->frames == m_study.framesGeneration();
  // The fallback computes the raw curve anew instead of using m_curve, which may belong to an
  // earlier aim for the same reason.
  const engine::CurveWinner winner = aggregated ? engine::winnerOf(m_aggregated->values, params.minDisparity)
                                                : engine::winnerOf(CurveAt(left, params), params.minDisparity);
  m_study.setAim(Side::Right, {left.x - winner.disparity, left.y});
}

}  // namespace stereoprobe::app
