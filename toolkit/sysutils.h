#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The plain parts of the form toolkit: the root of every component, the toolkit's exception
// classes, the integer conversions and the event types that handlers are bound to.

class TObject {
 public:
  virtual ~TObject() = default;
};

// Handlers see only exceptions of this family; anything else that escapes a handler is shown
// as an Exception with an empty message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message);
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Plain decimal text: a minus sign for negatives, no leading zeros, no spaces.
QString IntToStr(int value);
// An optional sign and ASCII digits that fit in 32 bits; anything else raises EConvertError.
int StrToInt(const QString& text);

enum TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = int;  // TShiftFlag bits

using TNotifyEvent = std::function<void(TObject* Sender)>;
// X and Y are in the sender's own client coordinates (they may lie outside while a button is held).
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Files dropped on a control, as local paths in the order the drag carried them.
using TDropFilesEvent = std::function<void(TObject* Sender, const QStringList& Files)>;

// Binds a form's handler method to an event, as a form description names it.
template <class Form>
TNotifyEvent Bind(Form* form, void (Form::*handler)(TObject*)) {
  return [form, handler](TObject* sender) { (form->*handler)(sender); };
}
template <class Form>
TDropFilesEvent Bind(Form* form, void (Form::*handler)(TObject*, const QStringList&)) {
  return [form, handler](TObject* sender, const QStringList& files) {
    (form->*handler)(sender, files);
  };
}
template <class Form>
TMouseMoveEvent Bind(Form* form, void (Form::*handler)(TObject*, TShiftState, int, int)) {
  return [form, handler](TObject* sender, TShiftState shift, int x, int y) {
    (form->*handler)(sender, shift, x, y);
  };
}
