// The form description of TForm1: every control's kind, parent, place, size, texts and settings
// as data, row for row in the order the controls are created (a parent before its children, a
// sight after its frame image so that it lies above it).

#include <QCoreApplication>
#include <QFont>
#include <variant>

#include "app/unit1.h"
#include "core/shift_table.h"
#include "io/frame_decoder.h"

namespace {

// Each row names its control by the TForm1 member it fills; the member's type is the kind.
using Member = std::variant<std::monostate, TPageControl* TForm1::*, TTabSheet* TForm1::*,
                            TScrollBox* TForm1::*, TGroupBox* TForm1::*, TImage* TForm1::*,
                            TButton* TForm1::*, TBitBtn* TForm1::*, TLabel* TForm1::*,
                            TEdit* TForm1::*, TCSpinEdit* TForm1::*>;
constexpr std::monostate kWindow{};  // the parent of the controls placed on the window itself

// Gives a row its first two fields, the name as a string and the pointer to the member of that
// name, from one spelling, so the two cannot drift apart: CONTROL(Edit1) becomes "Edit1",
// &TForm1::Edit1.
#define CONTROL(name) #name, &TForm1::name

// Bits that a row joins with | in its Flags. Fill and LargeFont are applied by CreateControl to a
// control of whatever kind; the others have an effect just on the kinds whose branch in
// ApplyKindSettings reads them.
enum Settings : unsigned {
  None = 0,
  ReadOnly = 1 << 0,     // edit boxes: the user cannot type into it
  AutoSize = 1 << 1,     // labels: sized to the caption at every change of it
  Stretch = 1 << 2,      // images: the picture fills the control
  Transparent = 1 << 3,  // images: the picture's bottom-left colour is not drawn
  Fill = 1 << 4,         // fills its parent; Left, Top, Width and Height are not set
  LargeFont = 1 << 5,    // the 27-pixel font instead of the window's 11-pixel one
};

// Zero serves as the mark for no colour, so a label row cannot ask for black: ApplyKindSettings
// would skip it.
constexpr QRgb kDefault = 0;             // the control's own colour
constexpr QRgb kMoneyGreen = 0xC0DCC0;   // 192, 220, 192: the ground of the frame views
constexpr QRgb kInactiveCaption = 0xD7E4F2;  // 215, 228, 242: a light gradient-inactive blue
constexpr QRgb kButtonFace = 0xF0F0F0;   // the window's ground

constexpr const char* kFontFamily = "Liberation Sans";  // metric-compatible stand-in for Arial
// Derived as 8 * 96 / 72 = 10.67, rounded to 11, a point being 1/72 of an inch.
constexpr int kFontPixels = 11;       // MS Sans Serif and Arial, 8 point at 96 pixels per inch
constexpr int kLargeFontPixels = 27;  // the radius spin edit
constexpr int kBlinkInterval = 800;   // milliseconds a sight stays shown, then hidden

// One control to create. The strings stay untranslated in the table; CreateControl and
// ApplyKindSettings look up Hint and Text while the window is built. A new row needs its parent's
// row above it, and a control that should react to clicks or have a set place in the tab order
// also needs an entry in kClicks or kTabOrder.
struct ControlRow {
  const char* Name;
  Member Control;
  Member Parent;
  // Pixels within the parent's client widget, not the window: CSpinEdit1 at 16, 43 lies inside
  // GroupBox1, itself at 24, 400 on the sheet. The labels with AutoSize give 0 as their width,
  // which the caption then decides.
  int Left, Top, Width, Height;
  const char* Text;        // caption, text, tab caption or glyph picture; "" for none
  const char* Accessible;  // what a screen reader calls it; labels are read by their caption
  const char* Hint;
  TCursor Cursor;
  unsigned Flags;
  QRgb Color;
};

// The macro marks the text for the translation tools and yields the literal unchanged. The lookup
// happens in CreateControl under the same context, TForm1; under another context the translation
// would not be found and the text would stay in Russian.
const char* const kAimHint = QT_TRANSLATE_NOOP("TForm1", "Щёлкните для прицеливания");

// clang-format off
const ControlRow kControls[] = {
// name/member              parent               Left Top Width Height  text                         accessible name             hint                     cursor       settings                 colour
{CONTROL(PageControl1),   kWindow,               0,   0, 1016, 561, "",                           "",                        "",                      crDefault,   None,                    kDefault},
{CONTROL(TabSheet1),      &TForm1::PageControl1, 0,   0,    0,   0, QT_TRANSLATE_NOOP("TForm1", "Стереопара"),                 "",                        "",                      crDefault,   Fill,                    kDefault},
{CONTROL(ScrollBox1),     &TForm1::TabSheet1,    0,  30,  500, 329, "",                           "left view",               "",                      crDefault,   None,                    kMoneyGreen},
{CONTROL(ScrollBox2),     &TForm1::TabSheet1,  504,  30,  500, 329, "",                           "right view",              "",                      crDefault,   None,                    kMoneyGreen},
{CONTROL(Image1),         &TForm1::ScrollBox1,   0,   0,  490, 321, "",                           "left frame",              kAimHint,                crCross,     Stretch,                 kDefault},
{CONTROL(Image2),         &TForm1::ScrollBox2,   0,   0,  490, 321, "",                           "right frame",             kAimHint,                crCross,     Stretch,                 kDefault},
{CONTROL(Image3),         &TForm1::ScrollBox1,   0,   0,   17,  17, ":/assets/sight.bmp",         "left sight",              "",                      crCross,     Transparent,             kDefault},
{CONTROL(Image4),         &TForm1::ScrollBox2,   0,   0,   17,  17, ":/assets/sight.bmp",         "right sight",             "",                      crCross,     Transparent,             kDefault},
{CONTROL(Label1),         &TForm1::TabSheet1,    8,   8,  177,  13, "",                           "",                        "",                      crDefault,   None,                    kDefault},
{CONTROL(Button1),        &TForm1::TabSheet1,  208,   1,   89,  25, QT_TRANSLATE_NOOP("TForm1", "Загрузить"),                  "load the left frame",     QT_TRANSLATE_NOOP("TForm1", "Загрузите левый кадр"),  crHandPoint, None,                    kDefault},
{CONTROL(Label17),        &TForm1::TabSheet1,  331,   8,    0,  13, "",                           "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Label18),        &TForm1::TabSheet1,  587,   8,    0,  13, "",                           "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Button2),        &TForm1::TabSheet1,  704,   1,   89,  25, QT_TRANSLATE_NOOP("TForm1", "Загрузить"),                  "load the right frame",    QT_TRANSLATE_NOOP("TForm1", "Загрузите правый кадр"), crHandPoint, None,                    kDefault},
{CONTROL(Label2),         &TForm1::TabSheet1,    8, 368,    0,  13, "X",                          "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Edit2),          &TForm1::TabSheet1,   24, 360,   57,  21, "0",                          "left pointer X",          "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(Label3),         &TForm1::TabSheet1,   96, 368,    0,  13, "Y",                          "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Edit3),          &TForm1::TabSheet1,  112, 360,   57,  21, "0",                          "left pointer Y",          "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(BitBtn2),        &TForm1::TabSheet1,  176, 360,   81,  33, ":/assets/zoom_in.bmp",       "zoom in, left",           "",                      crDefault,   None,                    kDefault},
{CONTROL(BitBtn3),        &TForm1::TabSheet1,  264, 360,   83,  33, ":/assets/zoom_out.bmp",      "zoom out, left",          "",                      crDefault,   None,                    kDefault},
{CONTROL(Edit4),          &TForm1::TabSheet1,  360, 360,   57,  21, "0",                          "left aim X",              "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(Edit5),          &TForm1::TabSheet1,  432, 360,   57,  21, "0",                          "left aim Y",              "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(Label4),         &TForm1::TabSheet1,  520, 368,    0,  13, "X",                          "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Edit6),          &TForm1::TabSheet1,  536, 360,   57,  21, "0",                          "right pointer X",         "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(Label5),         &TForm1::TabSheet1,  608, 368,    0,  13, "Y",                          "",                        "",                      crDefault,   AutoSize,                kDefault},
{CONTROL(Edit7),          &TForm1::TabSheet1,  624, 360,   57,  21, "0",                          "right pointer Y",         "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(BitBtn4),        &TForm1::TabSheet1,  688, 360,   81,  33, ":/assets/zoom_in.bmp",       "zoom in, right",          "",                      crDefault,   None,                    kDefault},
{CONTROL(BitBtn5),        &TForm1::TabSheet1,  776, 360,   81,  33, ":/assets/zoom_out.bmp",      "zoom out, right",         "",                      crDefault,   None,                    kDefault},
{CONTROL(Edit8),          &TForm1::TabSheet1,  864, 360,   57,  21, "0",                          "right aim X",             "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(Edit9),          &TForm1::TabSheet1,  936, 360,   57,  21, "0",                          "right aim Y",             "",                      crDefault,   ReadOnly,                kDefault},
{CONTROL(GroupBox1),      &TForm1::TabSheet1,   24, 400,  257, 129, QT_TRANSLATE_NOOP("TForm1", "Задать размер окрестности"),  "",                        "",                      crDefault,   None,                    kDefault},
{CONTROL(CSpinEdit1),     &TForm1::GroupBox1,   16,  43,   89,  42, "0",                          "neighbourhood radius",    "",                      crDefault,   LargeFont,               kDefault},
{CONTROL(Image5),         &TForm1::GroupBox1,  128,  16,  105, 105, ":/assets/radius.bmp",        "radius picture",          "",                      crDefault,   None,                    kDefault},
{CONTROL(Label6),         &TForm1::TabSheet1,  384, 408,  280, 105, "",                           "",                        "",                      crDefault,   None,                    kInactiveCaption},
{CONTROL(Edit1),          kWindow,             184,   0,    0,  21, "Edit1",                      "file name",               "",                      crDefault,   None,                    kDefault},
};
// clang-format on
#undef CONTROL

// Joins a control to the method run when it is clicked. The member must be of a kind that has
// OnClick, since BindClick passes over the others without an error.
struct ClickBinding {
  Member Control;
  void (TForm1::*Handler)(TObject*);
};
const ClickBinding kClicks[] = {
    {&TForm1::Button1, &TForm1::Button1Click}, {&TForm1::Button2, &TForm1::Button2Click},
    {&TForm1::Image1, &TForm1::Image1Click},   {&TForm1::Image2, &TForm1::Image2Click},
    {&TForm1::BitBtn2, &TForm1::BitBtn2Click}, {&TForm1::BitBtn3, &TForm1::BitBtn3Click},
    {&TForm1::BitBtn4, &TForm1::BitBtn4Click}, {&TForm1::BitBtn5, &TForm1::BitBtn5Click},
};

// Within the page, then within the window (Edit1 after the page control).
const Member kTabOrder[] = {
    &TForm1::PageControl1, &TForm1::ScrollBox1, &TForm1::ScrollBox2, &TForm1::Button1,
    &TForm1::Button2,      &TForm1::Edit2,      &TForm1::Edit3,      &TForm1::Edit4,
    &TForm1::Edit5,        &TForm1::Edit6,      &TForm1::Edit7,      &TForm1::Edit8,
    &TForm1::Edit9,        &TForm1::BitBtn2,    &TForm1::BitBtn3,    &TForm1::BitBtn4,
    &TForm1::BitBtn5,      &TForm1::CSpinEdit1, &TForm1::Edit1,
};

// Finds the control a member pointer stands for in this form, read at the moment of the call.
// Before CreateControl has filled the member the result is no usable control, so BuildForm relies
// on earlier rows for the parents and sets the tab order after the whole table is done.
TControl* ControlOf(TForm1& form, const Member& member) {
  return std::visit(
      [&form](auto pointer) -> TControl* {
        if constexpr (std::is_same_v<decltype(pointer), std::monostate>) {
          return &form;
        } else {
          return form.*pointer;
        }
      },
      member);
}

// A size in pixels rather than points keeps the text in proportion to the pixel bounds of the
// table whatever the screen's resolution; a point size would grow with the dots per inch and could
// overrun the fixed boxes.
QFont FontOfPixels(int pixels) {
  QFont font(kFontFamily);
  font.setPixelSize(pixels);
  return font;
}

// The settings that only some kinds of control have.
template <class Control>
void ApplyKindSettings(Control& control, const ControlRow& row) {
  // Looked up for every kind, resource paths included: a text with no translation comes back
  // unchanged, so ":/assets/sight.bmp" still reaches LoadFromFile as written.
  const QString text = QCoreApplication::translate("TForm1", row.Text);
  // Each instance compiles one branch, chosen by the exact type, so the calls in the other
  // branches need not exist in Control. A new class derived from one of these kinds would not
  // match its base's branch and would land in the last one.
  if constexpr (std::is_same_v<Control, TEdit>) {
    control.SetText(text);
    control.SetReadOnly(row.Flags & ReadOnly);
  } else if constexpr (std::is_same_v<Control, TCSpinEdit>) {
    control.SetMaxValue(stereoprobe::kMaxRadius);  // the largest radius the table takes
    control.SetText(text);
  } else if constexpr (std::is_same_v<Control, TLabel>) {
    control.SetCaption(text);
    control.SetAutoSize(row.Flags & AutoSize);
    if (row.Color != kDefault) control.SetColor(QColor(row.Color));
  } else if constexpr (std::is_same_v<Control, TImage>) {
    control.SetStretch(row.Flags & Stretch);
    control.SetTransparent(row.Flags & Transparent);
    if (!text.isEmpty()) control.LoadFromFile(text);
  } else if constexpr (std::is_same_v<Control, TBitBtn>) {
    control.SetGlyph(text);
  } else if constexpr (std::is_same_v<Control, TScrollBox>) {
    // There is no test for kDefault here: a scroll box row must name its colour, as kDefault would
    // mean black.
    control.SetColor(QColor(row.Color));
  } else if constexpr (!std::is_same_v<Control, TPageControl>) {
    // Reached by TTabSheet, TGroupBox and TButton. TPageControl is left out, its captions being
    // those of its sheets.
    control.SetCaption(text);
  }
}

// Creates the control of one row, stores it in its TForm1 member, where later rows find it as
// their parent, and applies the common settings before those of its kind. Run it once per row: a
// second run would put a new control into the member and lose the form's pointer to the first.
void CreateControl(TForm1& form, const ControlRow& row) {
  QWidget* parent = ControlOf(form, row.Parent)->ClientWidget();
  std::visit(
      [&](auto pointer) {
        if constexpr (!std::is_same_v<decltype(pointer), std::monostate>) {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*pointer)>>;
          auto* control = new Control(parent);
          form.*pointer = control;
          control->SetName(row.Name);
          // TabSheet1 is the one row with Fill; its zeros carry no meaning, and applying them
          // would ask for a sheet of no size.
          if (!(row.Flags & Fill)) control->SetBounds(row.Left, row.Top, row.Width, row.Height);
          if (row.Flags & LargeFont) control->Widget()->setFont(FontOfPixels(kLargeFontPixels));
          control->SetHint(QCoreApplication::translate("TForm1", row.Hint));
          control->SetCursor(row.Cursor);
          ApplyKindSettings(*control, row);
          // Not translated, unlike Text and Hint. An empty name is skipped, so that it does not
          // replace the name the control already offers to a screen reader.
          if (*row.Accessible != '\0') control->SetAccessibleName(QString::fromUtf8(row.Accessible));
          control->SetVisible(true);
        }
      },
      row.Control);
}

void BindClick(TForm1& form, const ClickBinding& binding) {
  std::visit(
      [&](auto pointer) {
        // Asks at compile time whether the kind has an OnClick member; without one the body is
        // dropped. The test is needed because the visitor is compiled for the whole list in
        // Member, monostate among them.
        if constexpr (requires { (form.*pointer)->OnClick; }) {
          (form.*pointer)->OnClick = Bind(&form, binding.Handler);
        }
      },
      binding.Control);
}

}  // namespace

// Fills an empty TForm1 from the tables in a fixed order: the window itself, the dialog, the
// controls, the event handlers, the tab order and last the timer. The handlers and the tab order
// dereference members that the table loop sets, so they cannot move ahead of it. Call it once for
// a form.
void BuildForm(TForm1& form) {
  form.setObjectName("Form1");
  form.SetCaption(TForm1::tr("Изучение алгоритма \"Тенвик\""));
  // The page control is 1016 by 561, so its last two pixel rows fall below this client area.
  form.SetFixedClientSize(1016, 559);
  form.SetColor(QColor(kButtonFace));
  form.setFont(FontOfPixels(kFontPixels));
  form.SetIcon(":/assets/icon.bmp");

  form.OpenDialog1 = new TOpenDialog(&form);
  form.OpenDialog1->setObjectName("OpenDialog1");
  form.OpenDialog1->SetFilters(
      {TForm1::tr("Изображения (%1)").arg(QString::fromStdString(stereoprobe::io::pictureNamePatterns())),
       TForm1::tr("Все файлы (*)")});
  // Handlers are attached after this loop, so the texts set while a row is built, such as the "0"
  // of CSpinEdit1, do not reach them.
  for (const ControlRow& row : kControls) CreateControl(form, row);

  // The events with handlers; no other event of the window or its controls has one.
  for (const ClickBinding& binding : kClicks) BindClick(form, binding);
  form.Image1->OnMouseMove = Bind(&form, &TForm1::Image1MouseMove);
  form.Image2->OnMouseMove = Bind(&form, &TForm1::Image2MouseMove);
  form.CSpinEdit1->OnChange = Bind(&form, &TForm1::CSpinEdit1Change);
  form.ScrollBox1->SetOnDropFiles(Bind(&form, &TForm1::ScrollBox1DropFiles));
  form.ScrollBox2->SetOnDropFiles(Bind(&form, &TForm1::ScrollBox2DropFiles));

  // Links neighbours in pairs, 18 calls for the 19 entries. The pairs must run from first to last,
  // since Qt places the second widget after the first and a later pair builds on the earlier one.
  // Testing i + 1 keeps the last entry from looking past the end.
  for (size_t i = 0; i + 1 < std::size(kTabOrder); ++i) {
    QWidget::setTabOrder(ControlOf(form, kTabOrder[i])->Widget(),
                         ControlOf(form, kTabOrder[i + 1])->Widget());
  }

  form.Timer1 = new TTimer(&form);
  form.Timer1->setObjectName("Timer1");
  form.Timer1->SetInterval(kBlinkInterval);
  form.Timer1->OnTimer = Bind(&form, &TForm1::Timer1Timer);
  // Started last, when the interval and the handler are set and the controls exist, so a tick
  // cannot meet a half-built window.
  form.Timer1->SetEnabled(true);
}
