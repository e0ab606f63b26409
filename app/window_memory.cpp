/*
 * Carries the window's state from one run to the next through a QSettings object. RememberWindow
 * attaches a WindowMemory to the form; it restores in its constructor and stores when the form
 * receives its Close event. The tables RememberedControls and kFolders serve both directions, so
 * an entry added there is both read and written, while the matching method travels as one
 * MatchParams value through RestoredMethod and StoreMethod. Stored numbers are applied only when
 * they parse and lie within limits. The disparity page must already be built when the form is
 * handed over.
 */
#include "app/window_memory.h"

#include <QEvent>
#include <QFile>
#include <vector>

#include "app/disparity_page.h"
#include "app/unit1.h"
#include "engine/names.h"

namespace stereoprobe::app {

namespace {

constexpr const char* kPlacementKey = "window/placement";
constexpr const char* kPageKey = "window/page";

// A control whose value is remembered under a key.
struct Remembered {
  QString key;
  // Must be a TSpinEdit, TCheckBox or TComboBox, the kinds RestoreControl and ValueOf know.
  // Another kind would be stored as 0 and not restored.
  QWidget* control;
};

// The page's own choices besides the method, which is stored as one value (below).
std::vector<Remembered> RememberedControls(TDisparityPage& page) {
  const MatchOptionsPanel& options = *page.Options;
  const MapPanel& map = *page.Map;
  return {
      {"disparity/live", options.LiveCheck},
      {"disparity/view", map.MapKindBox},
      {"disparity/holes", map.HolesBox},
      {"disparity/truthScale", map.TruthScaleBox},
  };
}

// The folder of each dialog, by purpose.
struct RememberedFolder {
  QString key;
  QString (*get)(TForm1&);
  void (*set)(TForm1&, const QString&);
};
const RememberedFolder kFolders[] = {
    {"folders/frames", [](TForm1& f) { return f.OpenDialog1->InitialDir(); },
     [](TForm1& f, const QString& d) { f.OpenDialog1->SetInitialDir(d); }},
    {"folders/groundTruth", [](TForm1& f) { return DisparityPageOf(f).Map->TruthDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Map->TruthDialog->SetInitialDir(d); }},
    {"folders/calibration", [](TForm1& f) { return DisparityPageOf(f).Scene->CalibrationDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Scene->CalibrationDialog->SetInitialDir(d); }},
    {"folders/scenes", [](TForm1& f) { return DisparityPageOf(f).Scene->SceneDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Scene->SceneDialog->SetInitialDir(d); }},
    {"folders/saving", [](TForm1& f) { return DisparityPageOf(f).Map->SaveDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Map->SaveDialog->SetInitialDir(d); }},
    {"folders/rectifiedScenes", [](TForm1& f) { return DisparityPageOf(f).Rectify->SaveSceneDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Rectify->SaveSceneDialog->SetInitialDir(d); }},
    {"folders/pointClouds", [](TForm1& f) { return DisparityPageOf(f).Map->CloudDialog->InitialDir(); },
     [](TForm1& f, const QString& d) { DisparityPageOf(f).Map->CloudDialog->SetInitialDir(d); }},
};

// The method's fields by name; a missing optional one is absent (no check, the default penalty),
// a missing or unreadable other one keeps its default. The radius is the first page's, which
// opens at 0.
constexpr const char* kMethodGroup = "method";

std::optional<int> IntegerAt(const QSettings& settings, const QString& key);

// A field outside the limits of its control keeps its default, as an unreadable one does.
engine::MatchParams RestoredMethod(const QSettings& settings) {
  engine::MatchParams params;
  // Gives no value for a number that is missing, unparsable or outside low to high, both ends
  // allowed. The caller chooses what that means: value_or keeps the default, while a bare
  // assignment leaves the field absent. A stored uniqueness of 101 thus leaves the check off.
  const auto within = [&](const char* key, int low, int high) -> std::optional<int32_t> {
    const std::optional<int> value = IntegerAt(settings, QString(kMethodGroup) + "/" + key);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
  };
  const auto word = [&](const char* key) {
    return settings.value(QString(kMethodGroup) + "/" + key).toString().toStdString();
  };
  constexpr int kLimit = engine::kMaxAbsDisparity;
  engine::MatchParams range = params;
  range.minDisparity = within("minDisparity", -kLimit, kLimit).value_or(params.minDisparity);
  range.maxDisparity = within("maxDisparity", -kLimit, kLimit).value_or(params.maxDisparity);
  // The two bounds are tried on a copy and taken or refused as a pair, as each can be within its
  // own limits while the range they form is not acceptable. After a refusal both keep their
  // defaults.
  if (!engine::paramsProblem(range)) {
    params.minDisparity = range.minDisparity;
    params.maxDisparity = range.maxDisparity;
  }
  params.uniquenessPercent = within("uniqueness", 0, 100);
  // Two disparities between -kLimit and kLimit differ by at most 2 * kLimit, so a larger tolerance
  // would add nothing.
  params.leftRightTolerance = within("leftRightTolerance", 0, 2 * kLimit);
  params.subpixel = within("subpixel", 0, 1).value_or(0) == 1;
  params.cost = engine::names::costNamed(word("cost")).value_or(params.cost);
  params.censusRadius = within("censusRadius", 1, 3).value_or(params.censusRadius);
  params.aggregation = engine::names::aggregationNamed(word("aggregation")).value_or(params.aggregation);
  params.p1 = within("p1", 0, engine::kMaxPenalty);
  params.p2 = within("p2", 0, engine::kMaxPenalty);
  return params;
}

void StoreMethod(QSettings& settings, const engine::MatchParams& params) {
  // Clears what the last run stored, because absent optional fields are not written below: a
  // uniqueness saved earlier would otherwise come back after the user had switched the check off.
  settings.remove(kMethodGroup);
  settings.beginGroup(kMethodGroup);
  settings.setValue("minDisparity", params.minDisparity);
  settings.setValue("maxDisparity", params.maxDisparity);
  if (params.uniquenessPercent) settings.setValue("uniqueness", *params.uniquenessPercent);
  if (params.leftRightTolerance) settings.setValue("leftRightTolerance", *params.leftRightTolerance);
  settings.setValue("subpixel", params.subpixel ? 1 : 0);
  // Stored as a word, which RestoredMethod looks up by name, so the file does not depend on the
  // numeric value of the choice.
  settings.setValue("cost", engine::names::of(params.cost).word);
  settings.setValue("censusRadius", params.censusRadius);
  settings.setValue("aggregation", engine::names::of(params.aggregation).word);
  if (params.p1) settings.setValue("p1", *params.p1);
  if (params.p2) settings.setValue("p2", *params.p2);
  // Without this the keys that Store writes next would land under "method/".
  settings.endGroup();
}

// A settings file holds text, so the number is parsed: "12" gives 12, while a missing key or "abc"
// gives no value instead of the 0 that toInt returns on failure.
std::optional<int> IntegerAt(const QSettings& settings, const QString& key) {
  const QVariant value = settings.value(key);
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return number;
}

void RestoreControl(const QSettings& settings, const Remembered& remembered) {
  const std::optional<int> value = IntegerAt(settings, remembered.key);
  if (!value) return;
  if (auto* box = qobject_cast<TSpinEdit*>(remembered.control)) {
    if (*value >= box->minimum() && *value <= box->maximum()) box->SetValue(*value);
  } else if (auto* check = qobject_cast<TCheckBox*>(remembered.control)) {
    if (*value == 0 || *value == 1) check->setChecked(*value == 1);
  } else if (auto* list = qobject_cast<TComboBox*>(remembered.control)) {
    // Checked against the list as it is now, so an index stored when it had more items is ignored,
    // as is -1.
    if (*value >= 0 && *value < list->count()) list->SetItemIndex(*value);
  }
}

int ValueOf(const QWidget* control) {
  if (const auto* box = qobject_cast<const TSpinEdit*>(control)) return box->Value();
  if (const auto* check = qobject_cast<const TCheckBox*>(control)) return check->Checked() ? 1 : 0;
  if (const auto* list = qobject_cast<const TComboBox*>(control)) return list->ItemIndex();
  return 0;
}

// Lives as long as the window; stores at the close, while every control still exists.
class WindowMemory : public QObject {
 public:
  WindowMemory(TForm1& form, std::unique_ptr<QSettings> settings)
      : QObject(&form), m_form(form), m_settings(std::move(settings)) {
    Restore();
    form.installEventFilter(this);
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the event before the form's own handler and lets it pass, so the state is
    // stored even if the close is then refused. A destructor here would be too late for storing:
    // the form deletes this child when its TForm1 part is already gone.
    if (watched == &m_form && event->type() == QEvent::Close) Store();
    return QObject::eventFilter(watched, event);
  }

  void Restore() {
    const QSettings& settings = *m_settings;
    m_form.RestorePlacement(settings.value(kPlacementKey).toByteArray());
    DisparityPageOf(m_form).Options->SetParams(RestoredMethod(settings));
    for (const Remembered& remembered : RememberedControls(DisparityPageOf(m_form))) {
      RestoreControl(settings, remembered);
    }
    for (const RememberedFolder& folder : kFolders) {
      const QString path = settings.value(folder.key).toString();
      if (!path.isEmpty()) folder.set(m_form, path);
    }
    // Last, so that the shown page studies with its restored choices.
    const std::optional<int> page = IntegerAt(settings, kPageKey);
    if (page && *page >= 0 && *page < m_form.PageControl1->count()) m_form.PageControl1->setCurrentIndex(*page);
  }

  void Store() {
    QSettings& settings = *m_settings;
    settings.setValue(kPlacementKey, m_form.saveGeometry());
    settings.setValue(kPageKey, m_form.PageControl1->currentIndex());
    StoreMethod(settings, DisparityPageOf(m_form).Options->Params());
    for (const Remembered& remembered : RememberedControls(DisparityPageOf(m_form))) {
      settings.setValue(remembered.key, ValueOf(remembered.control));
    }
    for (const RememberedFolder& folder : kFolders) {
      const QString path = folder.get(m_form);
      // A dialog with no folder leaves the previously stored one in place.
      if (!path.isEmpty()) settings.setValue(folder.key, path);
    }
    settings.sync();
  }

  TForm1& m_form;
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace

void RememberWindow(TForm1& form, std::unique_ptr<QSettings> settings) {
  // No pointer is kept because the form is the QObject parent and deletes the object, and with it
  // the settings.
  new WindowMemory(form, std::move(settings));
}

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "stereoprobe",
                                     "stereoprobe");
}

void ResetUserSettings() {
  const std::unique_ptr<QSettings> settings = UserSettings();
  settings->clear();
  settings->sync();
  // Once sync has written the cleared settings nothing is pending, so the destructor of the
  // settings object does not bring the file back. Removed before sync, the file could be written
  // again.
  QFile::remove(settings->fileName());
}

}  // namespace stereoprobe::app
