/*
 * Builds a disparity map on a worker and hands it on through the `built` signal. Start checks the
 * parameters and frames, gathers all the worker needs and launches the job; Finished turns its
 * outcome into a numbered MapRun or a failure message. RetireStale stops a build whose inputs have
 * changed and, in live mode, arms the timer that calls Start again. Widgets are read and written
 * outside the worker's function, which captures no `this`.
 */
#include "app/map_builder.h"

#include "app/map_panel.h"
#include "app/map_display.h"
#include "engine/frame_sums.h"
#include "engine/pair_view.h"
#include "io/map_files.h"

namespace stereoprobe::app {

namespace {

constexpr int kLiveDelayMilliseconds = 200;  // live mode builds once the changes pause this long

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MapBuilder::MapBuilder(MapPanel& panel, StudyState& study, const MatchOptionsPanel& options)
    : QObject(&panel),
      m_panel(panel),
      m_study(study),
      m_options(options),
      m_job(
          this, [this](WorkerJob<Built>::Outcome outcome) { Dispatch([&] { Finished(std::move(outcome)); }); },
          [this](double done) {
            // `done` is a fraction of the whole: 0.25 with a Max of 200 sets the bar to 50.
            m_panel.BuildProgress->SetPosition(static_cast<int>(done * m_panel.BuildProgress->Max()));
          }) {
  m_liveTimer.setSingleShot(true);
  // Restarting a running timer begins the wait anew, so changes at 0, 100 and 150 ms give one
  // build, at 350 ms.
  m_liveTimer.setInterval(kLiveDelayMilliseconds);
  connect(&m_liveTimer, &QTimer::timeout, this, [this] { Dispatch([this] { Start(true); }); });
}

// Why the map cannot be built now; empty when it can.
QString MapBuilder::Problem(const engine::MatchParams& params) const {
  if (const auto problem = engine::paramsProblem(params)) return Text(*problem);
  // The pair holds one shared size: over frames of two sizes the map would read the smaller
  // frame beyond its own edge.
  if (m_study.sizesDiffer()) {
    const StudyState::LoadedSize left = m_study.loadedSize(Side::Left);
    const StudyState::LoadedSize right = m_study.loadedSize(Side::Right);
    return tr("Карта строится только по кадрам одного размера: левый %1 x %2, правый %3 x %4")
        .arg(left.width).arg(left.height).arg(right.width).arg(right.height);
  }
  return {};
}

// `quiet` decides how a problem is told: the live timer only changes the caption, other callers
// get an Exception. Either way the refusal comes before the job, the clock or the Cancel button is
// touched.
void MapBuilder::Start(bool quiet) {
  const engine::MatchParams params = m_options.Params();
  if (const QString problem = Problem(params); !problem.isEmpty()) {
    if (quiet) {
      ShowState(problem);
      return;
    }
    throw Exception(problem);
  }
  const TStereoPair& pair = m_study.pair();
  auto frames = std::make_shared<const engine::StereoSnapshot>(
      engine::StereoSnapshot::take(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right)));
  // The integer winners aim a click on the map; C(d*) and the ratio feed its readout; the
  // rivals' costs and the curvatures give the causes and the confidences.
  engine::Extras extras = engine::regionExtras();
  extras.winners = true;
  extras.peakRatios = true;
  // The colour picture of 1282 x 1110 takes tens of milliseconds, the regions about as long as
  // the map's aggregation: done on the worker, they cannot hold up the window.
  const uint64_t generation = m_study.framesGeneration();
  std::shared_ptr<const engine::GroundTruth> truth;
  // A truth of another size than the frames is left out: the map is still built, but without
  // regions. A matching one is copied, so the worker does not depend on what m_study holds later.
  if (m_study.truth() && m_study.truth()->width == pair.FrameWidth && m_study.truth()->height == pair.FrameHeight) {
    truth = std::make_shared<const engine::GroundTruth>(*m_study.truth());
  }
  // The truth's generation and the holes mode are noted now and travel with the result, so the
  // regions match this record even if the box changes during the build.
  const RunFigures asked{nullptr, m_study.truthGeneration(), HolesModeOf(*m_panel.HolesBox)};
  m_job.start([frames, params, extras, generation, truth, asked](const std::atomic<bool>& stop,
                                                                 std::atomic<double>& fraction) {
    Built built{{}, {}, params, generation, {}, asked};
    built.outcome = engine::computeDisparity(
        *frames, params, extras, [&fraction](double done) { fraction.store(done); }, &stop);
    if (const auto* map = std::get_if<engine::DisparityResult>(&built.outcome)) {
      built.picture = io::disparityColourImage(map->disparity, map->width, map->height, params.minDisparity,
                                               params.maxDisparity);
      built.left = engine::frameSumsOf(*frames, engine::StereoSnapshot::Frame::Left);
      // Checked once more because the regions take time too; a stopped build returns without them.
      if (truth && !stop.load()) {
        built.figures.regions = std::make_shared<const engine::MapRegions>(engine::mapRegionsOf(
            built.left, *map, *truth, nullptr, kWindowRegionRules, asked.holes));
      }
    }
    return built;
  });
  // Finished reads this clock, so the run's time covers the colour picture and regions as well as
  // the map.
  m_clock.start();
  m_panel.CancelButton->setEnabled(true);
  ShowState(tr("Карта строится…"));
}

void MapBuilder::Cancel() {
  // With nothing to cancel, the bar and caption keep what the last build left there.
  if (!m_job.cancel()) return;
  m_panel.BuildProgress->SetPosition(0);
  m_panel.CancelButton->setEnabled(false);
  ShowState(tr("Построение отменено"));
}

// Returns whether a build was stopped. The live timer is set in either case, since a change calls
// for a new map even when none was being built.
bool MapBuilder::RetireStale() {
  const bool stopped = m_job.cancel();
  if (stopped) {
    m_panel.BuildProgress->SetPosition(0);
    m_panel.CancelButton->setEnabled(false);
    ShowState(tr("Построение отменено: кадры или параметры изменились"));
  }
  if (m_options.LiveCheck->Checked()) {
    m_liveTimer.start();
  } else {
    // Drops a live build still waiting from before the box was cleared.
    m_liveTimer.stop();
  }
  return stopped;
}

// A missing result is shown and thrown as an Exception, while an EngineError only changes the
// caption. Just a finished map reaches `built`.
void MapBuilder::Finished(WorkerJob<Built>::Outcome outcome) {
  m_panel.CancelButton->setEnabled(false);
  if (!outcome.result) {
    m_panel.BuildProgress->SetPosition(0);
    ShowState(tr("Карта не построена: %1").arg(outcome.failure));
    throw Exception(tr("Карта не построена: %1").arg(outcome.failure));
  }
  Built& done = *outcome.result;
  if (const auto* error = std::get_if<engine::EngineError>(&done.outcome)) {
    m_panel.BuildProgress->SetPosition(0);
    ShowState(tr("Карта не построена: %1").arg(Text(error->reason)));
    return;
  }
  // The number grows only here, so failed and cancelled builds leave no gaps. The map, picture and
  // sums are moved out of `done`, which must not be read for them afterwards; the figures follow
  // in the signal.
  auto run = std::make_shared<MapRun>(MapRun{++m_runNumber, done.params, done.frames, m_clock.elapsed(),
                                             std::move(std::get<engine::DisparityResult>(done.outcome)),
                                             std::move(done.picture), std::move(done.left)});
  m_panel.BuildProgress->SetPosition(m_panel.BuildProgress->Max());
  emit built(std::move(run), std::move(done.figures));
}

void MapBuilder::ShowState(const QString& state) { m_panel.MapStateLabel->SetCaption(state); }

}  // namespace stereoprobe::app
