#include "app/load_messages.h"

#include "toolkit/sysutils.h"

using stereoprobe::LoadCause;

namespace {

// The size of a refused frame as the size labels write one: "width >< height".
QString SizeText(const stereoprobe::FrameVerdict& verdict) {
  return IntToStr(verdict.width) + " >< " + IntToStr(verdict.height);
}

}  // namespace

QString RussianReason(const stereoprobe::FrameVerdict& verdict, const QString& fileName) {
  const QString file = "«" + fileName + "»";
  const QString detail = IntToStr(verdict.detail);
  switch (verdict.cause) {
    case LoadCause::None: return {};
    case LoadCause::NotFound: return "Не удаётся открыть " + file + ": файл не найден";
    case LoadCause::NoPermission: return "Нет прав на чтение файла " + file;
    case LoadCause::IsDirectory: return file + " — это папка, а не файл";
    case LoadCause::ReadError: return "Не удаётся прочитать файл " + file;
    case LoadCause::FileTooLarge:
      return "Файл " + file + " больше " + detail + " МиБ: такого кадра не бывает";
    case LoadCause::NotAPicture:
      return "Файл " + file + " — не изображение ни одного известного формата";
    case LoadCause::CutOffHeader:
      return "Файл " + file + " обрезан: он кончается на байте " + detail +
             ", внутри 54-байтового заголовка BMP";
    case LoadCause::BadSize: return "Недопустимый размер кадра в файле " + file + ": " + SizeText(verdict);
    case LoadCause::TooLarge:
      return "Кадр в файле " + file + " больше допустимого: " + SizeText(verdict);
    case LoadCause::BitsPerPixel:
      return "Файл " + file + ": " + detail + " бит на пиксель не поддерживается";
    case LoadCause::Compressed:
      return "Файл " + file + ": сжатый BMP (метод " + detail + ") не поддерживается";
    case LoadCause::ColourTable:
      return "Файл " + file + ": BMP с палитрой из " + detail + " цветов не поддерживается";
    case LoadCause::PixelOffset:
      return "Файл " + file + ": пиксели начинаются с байта " + detail + ", а не с 54";
    case LoadCause::Damaged:
      return "Файл " + file + " повреждён или обрезан: изображение не удаётся прочитать";
    case LoadCause::CannotShow: return "Файл " + file + " не удаётся показать как изображение";
  }
  return "Не удаётся загрузить " + file;
}
