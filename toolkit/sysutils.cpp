/*
 * Converts between int and decimal text through the core decimal helpers, turning a failed parse
 * into an EConvertError that quotes the text it was given.
 */
#include "toolkit/sysutils.h"

#include "core/decimal.h"

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message) {}

QString IntToStr(int value) {
  return QString::fromStdString(stereoprobe::decimalText(value));
}

int StrToInt(const QString& text) {
  const auto value = stereoprobe::parseDecimal(text.toStdString());
  if (!value) throw EConvertError("'" + text + "' is not a valid integer value");
  return *value;
}
