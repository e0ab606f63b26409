#include "app/unit1.h"

#include <QFile>

#include "app/load_messages.h"
#include "core/frame_reader.h"
#include "core/shift_table.h"
#include "core/view_geometry.h"
#include "core/zoom.h"
#include "toolkit/copy_source.h"
#include "io/frame_decoder.h"
#include "io/scene_folder.h"

using stereoprobe::Side;

TForm1* Form1 = nullptr;

namespace {

// Where a sight stands for the aim (1, FrameHeight) on an unscrolled view at any scale below 2:
// its middle pixel (8, 8) over box point (1, 1).
constexpr int kSightHome = -7;
// Size labels of two frames of different sizes: the table then reads 768 per pixel outside
// the shared size, and the red says why.
const QColor kMismatchColour(0xC0, 0x00, 0x00);

}  // namespace

TForm1::TForm1(stereoprobe::app::StudyState& study) : Study(study), Pair(&study.pair()) {
  BuildForm(*this);

  // Built in steps, each reading the caption back, as the size label is.
  Label1->SetCaption(tr("Загрузите до "));
  Label1->SetCaption(Label1->Caption() + IntToStr(Pair->MaxFrameWidth));
  Label1->SetCaption(Label1->Caption() + " >< ");
  Label1->SetCaption(Label1->Caption() + IntToStr(Pair->MaxFrameHeight));
  Label1->SetCaption(Label1->Caption() + " .bmp");

  for (Side side : {Side::Left, Side::Right}) {
    const SideControls view = ControlsOf(side);
    view.Sight->SetLeft(kSightHome);
    view.Sight->SetTop(kSightHome);
    view.AimX->SetText(IntToStr(Study.aim(side).x));
    view.AimY->SetText(IntToStr(Study.aim(side).y));
  }
  // The table's numbers as a spreadsheet pastes them: the caption without its last tab per line.
  MakeCopyable(Label6, [this] { return Label6->Caption().replace("\t\r\n", "\n"); });
  connect(&Study, &stereoprobe::app::StudyState::aimed, this,
          [this](Side side) { Dispatch([&] { ShowAim(side); }); });
  connect(&Study, &stereoprobe::app::StudyState::framesRequested, this,
          [this](const QStringList& paths) { Dispatch([&] { OpenFrames(paths); }); });
  connect(&Study, &stereoprobe::app::StudyState::radiusChanged, this,
          [this](int32_t radius) { Dispatch([&] { ShowRadius(radius); }); });
  Study.setPairLoader([this](const QStringList& names, const stereoprobe::app::StudyState::PairCheck& accept) {
    return LoadPairWhole(names, accept);
  });
}

TForm1::SideControls TForm1::ControlsOf(Side side) const {
  if (side == Side::Left) {
    return {Image1, ScrollBox1, Image3, Edit2, Edit3, Edit4, Edit5, Label17};
  }
  return {Image2, ScrollBox2, Image4, Edit6, Edit7, Edit8, Edit9, Label18};
}

void TForm1::Button1Click(TObject*) {
  if (OpenDialog1->Execute()) LoadFrame(Side::Left);
}

void TForm1::Button2Click(TObject*) {
  if (OpenDialog1->Execute()) LoadFrame(Side::Right);
}

// A frame is shown only when its samples AND its picture could be had from the file's bytes,
// so the samples never disagree with the picture on screen. A refusal other than "too large"
// says why in an error box and changes nothing but Edit1; too large a frame is refused
// silently (Label1 names the limits) and only rewrites the size label.
void TForm1::LoadFrame(Side side) {
  Edit1->SetText(OpenDialog1->FileName());
  const QString name = Edit1->Text();
  const std::string path = QFile::encodeName(name).toStdString();
  const stereoprobe::io::FileBytes file = stereoprobe::io::readFileBytes(path);
  stereoprobe::FrameVerdict verdict = file.failure;
  stereoprobe::io::DecodedFrame frame;
  if (verdict.accepted()) {
    frame = stereoprobe::io::decodeFrame(file.bytes, path, *Pair);
    verdict = frame.verdict;
  }
  if (verdict.status == stereoprobe::LoadStatus::Unsupported ||
      verdict.status == stereoprobe::LoadStatus::Unreadable) {
    Application->ShowException(Exception(RussianReason(verdict, name)));
    return;
  }
  if (verdict.accepted()) {
    stereoprobe::io::storeFrame(frame, file.bytes, *Pair, side);
    ShowLoaded(side, verdict, name, frame.picture);
  }
  WriteSizeLabel(ControlsOf(side).SizeLabel);
}

void TForm1::ShowLoaded(Side side, const stereoprobe::FrameVerdict& verdict, const QString& name,
                        const QImage& picture) {
  Study.frameLoaded(side, {verdict.width, verdict.height}, name);
  ShowFrame(side, picture);
  MarkSizeMismatch();
}

// Every refusal, "too large" included, is a reason here: a pair that loads only in part would
// leave one side showing another scene.
QString TForm1::LoadPairWhole(const QStringList& names, const stereoprobe::app::StudyState::PairCheck& accept) {
  struct Decoded {
    stereoprobe::io::FileBytes file;
    stereoprobe::io::DecodedFrame frame;
  };
  if (names.size() != 2) return tr("Нужны два кадра, левый и правый");
  Decoded decoded[2];
  for (int k = 0; k < 2; ++k) {
    const std::string path = QFile::encodeName(names[k]).toStdString();
    decoded[k].file = stereoprobe::io::readFileBytes(path);
    if (!decoded[k].file.failure.accepted()) return RussianReason(decoded[k].file.failure, names[k]);
    decoded[k].frame = stereoprobe::io::decodeFrame(decoded[k].file.bytes, path, *Pair);
    if (!decoded[k].frame.verdict.accepted()) return RussianReason(decoded[k].frame.verdict, names[k]);
  }
  const stereoprobe::FrameVerdict& left = decoded[0].frame.verdict;
  const stereoprobe::FrameVerdict& right = decoded[1].frame.verdict;
  if (left.width != right.width || left.height != right.height) {
    return tr("Кадры разного размера: %1 — %2 x %3, %4 — %5 x %6")
        .arg(names[0]).arg(left.width).arg(left.height).arg(names[1]).arg(right.width).arg(right.height);
  }
  if (const QString problem = accept(left.width, left.height); !problem.isEmpty()) return problem;
  const Side sides[] = {Side::Left, Side::Right};
  for (int k = 0; k < 2; ++k) {
    stereoprobe::io::storeFrame(decoded[k].frame, decoded[k].file.bytes, *Pair, sides[k]);
    Edit1->SetText(names[k]);
    ShowLoaded(sides[k], decoded[k].frame.verdict, names[k], decoded[k].frame.picture);
    WriteSizeLabel(ControlsOf(sides[k]).SizeLabel);
  }
  return {};
}

void TForm1::OpenFrames(const QStringList& names) {
  const Side sides[] = {Side::Left, Side::Right};
  for (qsizetype i = 0; i < names.size() && i < 2; ++i) {
    OpenDialog1->SetFileName(names[i]);
    LoadFrame(sides[i]);
  }
}

void TForm1::ScrollBox1DropFiles(TObject*, const QStringList& Files) { DropFiles(Side::Left, Files); }

void TForm1::ScrollBox2DropFiles(TObject*, const QStringList& Files) { DropFiles(Side::Right, Files); }

// One file loads the side it was dropped on; two (or more) the pair, wherever they were dropped;
// a scene folder opens the scene.
void TForm1::DropFiles(Side side, const QStringList& files) {
  if (files.size() == 1 && stereoprobe::io::isSceneFolder(QFile::encodeName(files[0]).toStdString())) {
    Study.requestScene(files[0]);
    return;
  }
  if (files.size() >= 2) {
    OpenFrames(files);
    return;
  }
  OpenDialog1->SetFileName(files.value(0));
  LoadFrame(side);
}

void TForm1::MarkSizeMismatch() {
  const QColor colour = Study.sizesDiffer() ? kMismatchColour : QColor();
  Label17->SetFontColor(colour);
  Label18->SetFontColor(colour);
}

void TForm1::ShowFrame(Side side, const QImage& picture) {
  const SideControls view = ControlsOf(side);
  view.Image->SetPicture(picture);
  stereoprobe::scaleOf(*Pair, side) = stereoprobe::loadScale(Pair->FrameWidth);
  ApplyScale(side);
  view.Box->HorzScrollBar()->SetPosition(0);
  view.Box->VertScrollBar()->SetPosition(0);
  view.Sight->SetLeft(kSightHome);
  view.Sight->SetTop(kSightHome);
  view.AimX->SetText(IntToStr(Study.aim(side).x));
  view.AimY->SetText(IntToStr(Study.aim(side).y));
}

void TForm1::WriteSizeLabel(TLabel* label) {
  label->SetCaption(IntToStr(Pair->FrameWidth));
  label->SetCaption(label->Caption() + " >< ");
  label->SetCaption(label->Caption() + IntToStr(Pair->FrameHeight));
}

void TForm1::Image1MouseMove(TObject*, TShiftState, int X, int Y) { ShowPointer(Side::Left, X, Y); }

void TForm1::Image2MouseMove(TObject*, TShiftState, int X, int Y) { ShowPointer(Side::Right, X, Y); }

void TForm1::ShowPointer(Side side, int X, int Y) {
  const SideControls view = ControlsOf(side);
  const stereoprobe::FramePoint pixel =
      stereoprobe::pointerToFrame(X, Y, stereoprobe::scaleOf(*Pair, side), Pair->FrameHeight);
  view.PointerX->SetText(IntToStr(pixel.x));
  view.PointerY->SetText(IntToStr(pixel.y));
}

void TForm1::Timer1Timer(TObject*) {
  Image3->SetVisible(!Image3->Visible());
  Image4->SetVisible(!Image4->Visible());
}

void TForm1::Image1Click(TObject*) { Aim(Side::Left); }

void TForm1::Image2Click(TObject*) { Aim(Side::Right); }

// The click carries no position: the aim is what the readout shows, even its initial "0".
void TForm1::Aim(Side side) {
  const SideControls view = ControlsOf(side);
  Study.setAim(side, {StrToInt(view.PointerX->Text()), StrToInt(view.PointerY->Text())});
}

void TForm1::ShowAim(Side side) {
  const SideControls view = ControlsOf(side);
  const stereoprobe::FramePoint aim = Study.aim(side);
  view.AimX->SetText(IntToStr(aim.x));
  view.AimY->SetText(IntToStr(aim.y));
  ScrollToAim(side);
  PlaceMarker(side);
  CompareNeighbourhoods();
}

void TForm1::BitBtn2Click(TObject*) { Zoom(Side::Left, stereoprobe::ZoomIn); }

void TForm1::BitBtn3Click(TObject*) { Zoom(Side::Left, stereoprobe::ZoomOut); }

void TForm1::BitBtn4Click(TObject*) { Zoom(Side::Right, stereoprobe::ZoomIn); }

void TForm1::BitBtn5Click(TObject*) { Zoom(Side::Right, stereoprobe::ZoomOut); }

// At a limit the scale stays, yet the view is still resized, scrolled back to the aim and the
// sight put on it again.
void TForm1::Zoom(Side side, void (*step)(stereoprobe::TStereoPair&, Side)) {
  step(*Pair, side);
  ApplyScale(side);
  ScrollToAim(side);
  PlaceMarker(side);
}

void TForm1::ApplyScale(Side side) {
  const stereoprobe::PixelSize size = stereoprobe::scaledImageSize(
      Pair->FrameWidth, Pair->FrameHeight, stereoprobe::scaleOf(*Pair, side));
  TImage* image = ControlsOf(side).Image;
  image->SetWidth(size.width);
  image->SetHeight(size.height);
}

void TForm1::ScrollToAim(Side side) {
  const SideControls view = ControlsOf(side);
  const stereoprobe::FramePoint aim = Study.aim(side);
  const stereoprobe::ScrollPositions target = stereoprobe::scrollTargetForAim(
      aim, Pair->FrameWidth, Pair->FrameHeight, stereoprobe::scaleOf(*Pair, side),
      {view.Image->Width(), view.Image->Height()});
  view.Box->HorzScrollBar()->SetPosition(target.horizontal);
  view.Box->VertScrollBar()->SetPosition(target.vertical);
}

// Uses the positions as the box clamped them, so the sight lands on the aim pixel even where
// the view could not scroll as far as asked.
void TForm1::PlaceMarker(Side side) {
  const SideControls view = ControlsOf(side);
  const stereoprobe::FramePoint aim = Study.aim(side);
  const stereoprobe::BoxPoint at = stereoprobe::markerPosition(
      aim, Pair->FrameHeight, stereoprobe::scaleOf(*Pair, side),
      {view.Box->HorzScrollBar()->Position(), view.Box->VertScrollBar()->Position()});
  view.Sight->SetLeft(at.left);
  view.Sight->SetTop(at.top);
}

// Reading Value first may rewrite text that is no number, which runs a nested change before
// this one goes on; by then the text converts and Value reads without side effects.
void TForm1::CSpinEdit1Change(TObject*) {
  CompareNeighbourhoods();
  Study.setRadius(CSpinEdit1->Value());
}

// A radius set elsewhere (the second page's box) is written into the spin edit, whose change
// rebuilds the table; a typed value the study has brought into 0..10 is left as typed.
void TForm1::ShowRadius(int32_t radius) {
  if (stereoprobe::effectiveRadius(CSpinEdit1->Value()) != radius) CSpinEdit1->SetText(IntToStr(radius));
}

// All five inputs are read before the caption is touched: reading the radius may make the spin
// edit rewrite its text, which runs a whole nested rebuild first; this one then still writes
// one complete table. The aims are the study's, which the aim boxes show.
void TForm1::CompareNeighbourhoods() {
  const stereoprobe::FramePoint left = Study.aim(Side::Left);
  const stereoprobe::FramePoint right = Study.aim(Side::Right);
  const int leftX = left.x;
  const int leftY = left.y;
  const int rightX = right.x;
  const int rightY = right.y;
  const int radius = CSpinEdit1->Value();
  Label6->SetCaption("");
  const stereoprobe::ShiftTable table =
      stereoprobe::compareNeighbourhoods(*Pair, {leftX, leftY}, {rightX, rightY}, radius);
  Label6->SetCaption(QString::fromStdString(stereoprobe::shiftTableText(table)));
}
