#include "app/disparity_page.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <algorithm>
#include <memory>
#include <vector>

using stereoprobe::FramePoint;
using stereoprobe::Side;
namespace app = stereoprobe::app;

namespace {

// The arrow keys of the page: the left aim moves by one frame pixel, with Shift the right aim.
// Up is +1 in Y: frame rows count from the bottom.
struct NudgeKey {
  QKeyCombination Keys;
  stereoprobe::Side Aimed;
  int32_t Dx, Dy;
};
const NudgeKey kNudges[] = {
    {Qt::Key_Left, Side::Left, -1, 0},
    {Qt::Key_Right, Side::Left, +1, 0},
    {Qt::Key_Up, Side::Left, 0, +1},
    {Qt::Key_Down, Side::Left, 0, -1},
    {Qt::ShiftModifier | Qt::Key_Left, Side::Right, -1, 0},
    {Qt::ShiftModifier | Qt::Key_Right, Side::Right, +1, 0},
    {Qt::ShiftModifier | Qt::Key_Up, Side::Right, 0, +1},
    {Qt::ShiftModifier | Qt::Key_Down, Side::Right, 0, -1},
};
const QKeySequence kBestMatchKey(Qt::ControlModifier | Qt::Key_M);

}  // namespace

TDisparityPage::TDisparityPage(app::StudyState& study, TForm& window, TPageControl& pages)
    : QObject(&window), m_study(study), m_window(window), m_pages(pages) {
  Sheet = new TTabSheet(&pages);
  Sheet->SetName("DisparitySheet");
  Sheet->SetCaption(tr("Диспаратность"));
  Options = new app::MatchOptionsPanel(Sheet, study, this);
  Row = new app::RowStudyPanel(Sheet, study, *Options, [this] { return Shown(); }, this);
  Map = new app::MapPanel(Sheet, study, *Options, this);
  Scene = new app::ScenePanel(Sheet, study, *Options, this);
  Rectify = new app::RectifyPanel(Sheet, study, *Scene, this);

  m_designSize = window.size();
  m_pageDesignSize = pages.size();
  // The window may grow for this page; the first page keeps its fixed layout at the top left.
  window.setMinimumSize(m_designSize);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window.installEventFilter(this);
  // Shown, the page itself holds the focus, so that the arrow keys nudge the aims instead of
  // stepping whichever spin box the page control would hand the focus to.
  Sheet->setFocusPolicy(Qt::ClickFocus);
  connect(&pages, &QTabWidget::currentChanged, Sheet, [this] {
    if (Shown()) Sheet->setFocus();
    Dispatch([this] { Row->StudyWhenShown(); });
  });
  BindKeys();
}

bool TDisparityPage::Shown() const { return m_pages.currentWidget() == Sheet; }

bool TDisparityPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_window && event->type() == QEvent::Resize) LayOut();
  return QObject::eventFilter(watched, event);
}

void TDisparityPage::LayOut() {
  const int grownWidth = m_window.width() - m_designSize.width();
  const int grownHeight = m_window.height() - m_designSize.height();
  m_pages.SetBounds(0, 0, m_pageDesignSize.width() + grownWidth, m_pageDesignSize.height() + grownHeight);
  Options->LayOut(grownWidth, grownHeight);
  Row->LayOut(grownWidth, grownHeight);
  Map->LayOut(grownWidth, grownHeight);
  Scene->LayOut(grownWidth, grownHeight);
  Rectify->LayOut(grownWidth, grownHeight);
}

// One frame pixel at a time, kept inside the frame, as only a pixel of the image can be clicked.
void TDisparityPage::Nudge(Side side, int32_t dx, int32_t dy) {
  const stereoprobe::TStereoPair& pair = m_study.pair();
  const FramePoint aim = m_study.aim(side);
  m_study.setAim(side, {std::clamp(aim.x + dx, 1, pair.FrameWidth), std::clamp(aim.y + dy, 1, pair.FrameHeight)});
}

// Keys are shortcuts of the whole window, so that they work whichever control has the focus;
// a control that uses a key itself (the spin boxes' arrows) keeps it.
void TDisparityPage::BindKeys() {
  auto* bestMatch = new QShortcut(kBestMatchKey, &m_window);
  connect(bestMatch, &QShortcut::activated, this, [this] { Dispatch([this] { Row->BestMatch(); }); });
  // The window owns the shortcuts (a shortcut works within its parent's window).
  auto nudges = std::make_shared<std::vector<QPointer<QShortcut>>>();
  for (const NudgeKey& key : kNudges) {
    auto* shortcut = new QShortcut(QKeySequence(key.Keys), &m_window);
    nudges->push_back(shortcut);
    shortcut->setEnabled(false);
    connect(shortcut, &QShortcut::activated, this,
            [this, key] { Dispatch([&] { Nudge(key.Aimed, key.Dx, key.Dy); }); });
  }
  // Only while the page is shown, and not while a spin box or a list has the focus: on the
  // first page and in those controls the arrows keep their usual work. The focus also moves
  // while the window is being destroyed (the tab widget clears it from its own destructor), so
  // the controls are held as plain objects and checked by their dynamic type: a widget already
  // in its destructor is no longer a tab widget, and the window itself is never touched here.
  const QPointer<QObject> pages = &m_pages;
  const QPointer<QObject> sheet = Sheet;
  const auto enableNudges = [pages, sheet, nudges] {
    const auto* tabs = qobject_cast<const QTabWidget*>(pages.data());
    if (tabs == nullptr || sheet.isNull()) return;
    QWidget* focus = QApplication::focusWidget();
    const bool stepping = qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QComboBox*>(focus);
    const bool shown = tabs->currentWidget() == sheet.data();
    for (const QPointer<QShortcut>& shortcut : *nudges) {
      if (shortcut != nullptr) shortcut->setEnabled(shown && !stepping);
    }
  };
  connect(&m_pages, &QTabWidget::currentChanged, Sheet, enableNudges);
  connect(qApp, &QApplication::focusChanged, Sheet, enableNudges);
}

TDisparityPage& DisparityPageOf(TForm& window) { return *window.findChild<TDisparityPage*>(); }
