#pragma once

#include "app/study_state.h"
#include "core/frame_reader.h"
#include "core/stereo_pair.h"
#include "core/view_geometry.h"
#include "toolkit/application.h"
#include "toolkit/components.h"
#include "toolkit/containers.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/scroll_box.h"
#include "toolkit/spin_edit.h"

// The one window of the tool: two frame views side by side with their readouts, aim boxes and
// zoom buttons, the radius spin edit and the comparison table. Every control is built from the
// form description (unit1_form.cpp); the handlers read controls, ask the core, write controls.
// The pair, the aims and the radius belong to the study state the window is made with: the
// window shows them and asks the state to change them, and so may any other page.
class TForm1 : public TForm {
  Q_OBJECT

 public:
  TOpenDialog* OpenDialog1;
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TScrollBox* ScrollBox1;
  TScrollBox* ScrollBox2;
  TImage* Image1;
  TImage* Image2;
  TImage* Image3;
  TImage* Image4;
  TButton* Button1;
  TButton* Button2;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TEdit* Edit1;
  TEdit* Edit2;
  TEdit* Edit3;
  TEdit* Edit4;
  TEdit* Edit5;
  TEdit* Edit6;
  TEdit* Edit7;
  TEdit* Edit8;
  TEdit* Edit9;
  TTimer* Timer1;
  TLabel* Label17;
  TLabel* Label18;
  TBitBtn* BitBtn2;
  TBitBtn* BitBtn3;
  TBitBtn* BitBtn4;
  TBitBtn* BitBtn5;
  TLabel* Label6;
  TCSpinEdit* CSpinEdit1;
  TGroupBox* GroupBox1;
  TImage* Image5;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Image2MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Timer1Timer(TObject* Sender);
  void Image1Click(TObject* Sender);
  void Image2Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void BitBtn4Click(TObject* Sender);
  void BitBtn5Click(TObject* Sender);
  void CSpinEdit1Change(TObject* Sender);
  void ScrollBox1DropFiles(TObject* Sender, const QStringList& Files);
  void ScrollBox2DropFiles(TObject* Sender, const QStringList& Files);

  void LoadFrame(stereoprobe::Side side);
  void CompareNeighbourhoods();
  const stereoprobe::TStereoPair& StereoPair() const { return Study.pair(); }
  stereoprobe::app::StudyState& Study;
  // Loads the first name into the left side and the second, if any, into the right side, each
  // as its load button would once the name was chosen in the dialog.
  void OpenFrames(const QStringList& names);
  // Loads the first name into the left side and the second into the right side whole or not at
  // all (see StudyState::loadPairWhole); "" when loaded, otherwise why not.
  QString LoadPairWhole(const QStringList& names, const stereoprobe::app::StudyState::PairCheck& accept);

  explicit TForm1(stereoprobe::app::StudyState& study);

 private:
  // The controls of one side's view.
  struct SideControls {
    TImage* Image;
    TScrollBox* Box;
    TImage* Sight;
    TEdit* PointerX;
    TEdit* PointerY;
    TEdit* AimX;
    TEdit* AimY;
    TLabel* SizeLabel;
  };
  SideControls ControlsOf(stereoprobe::Side side) const;

  void ShowFrame(stereoprobe::Side side, const QImage& picture);
  void ShowLoaded(stereoprobe::Side side, const stereoprobe::FrameVerdict& verdict, const QString& name,
                  const QImage& picture);
  void WriteSizeLabel(TLabel* label);
  void MarkSizeMismatch();
  void DropFiles(stereoprobe::Side side, const QStringList& files);
  void ShowPointer(stereoprobe::Side side, int X, int Y);
  void Aim(stereoprobe::Side side);
  // Whoever aimed a side, its aim boxes, view, sight and the table follow, as after a click.
  void ShowAim(stereoprobe::Side side);
  void ShowRadius(int32_t radius);
  void Zoom(stereoprobe::Side side, void (*step)(stereoprobe::TStereoPair&, stereoprobe::Side));
  void ApplyScale(stereoprobe::Side side);
  void ScrollToAim(stereoprobe::Side side);
  void PlaceMarker(stereoprobe::Side side);

  stereoprobe::TStereoPair* Pair;  // the study state's
};

extern TForm1* Form1;

// Builds every control of the window from the form description, binds the events and sets the
// tab order. Defined with the description itself.
void BuildForm(TForm1& form);
