/*
 * Turns the cause of a refused frame or ground truth into one sentence for the user. Both public
 * functions quote the file name, switch on the cause and fill in a translated sentence; a truth
 * refused because of its file is handed on to the frame function. An empty string means there was
 * no refusal.
 */
#include "app/load_messages.h"

#include <QCoreApplication>

#include "toolkit/sysutils.h"

using stereoprobe::LoadCause;

namespace {

// The context must equal the one in each QT_TRANSLATE_NOOP below: the macro only marks the text
// for lupdate, and the lookup happens in this call. A text with no installed translation comes
// back in Russian, as written.
QString Tr(const char* text) { return QCoreApplication::translate("LoadMessages", text); }

// The size of a refused frame as the size labels write one: "width >< height".
QString SizeText(const stereoprobe::FrameVerdict& verdict) {
  return IntToStr(verdict.width) + " >< " + IntToStr(verdict.height);
}

}  // namespace

// Every message is one translatable sentence with the file (%1) and a number (%2) in it.
QString RussianReason(const stereoprobe::FrameVerdict& verdict, const QString& fileName) {
  const QString file = Tr(QT_TRANSLATE_NOOP("LoadMessages", "«%1»")).arg(fileName);
  // The cause decides what this number means: mebibytes, a byte position, bits per pixel, a
  // compression method or a count of colours. Sentences without such a number ignore it.
  const QString detail = IntToStr(verdict.detail);
  switch (verdict.cause) {
    case LoadCause::None: return {};
    case LoadCause::NotFound: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Не удаётся открыть %1: файл не найден")).arg(file);
    case LoadCause::NoPermission: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Нет прав на чтение файла %1")).arg(file);
    case LoadCause::IsDirectory: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "%1 — это папка, а не файл")).arg(file);
    case LoadCause::ReadError: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Не удаётся прочитать файл %1")).arg(file);
    // The two-argument arg() fills both places in one pass, so a file named "a%2.bmp" keeps its
    // %2; chained arg() calls would put the number into the name.
    case LoadCause::FileTooLarge: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 больше %2 МиБ: такого кадра не бывает")).arg(file, detail);
    case LoadCause::NotAPicture: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 — не изображение ни одного известного формата")).arg(file);
    case LoadCause::CutOffHeader:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 обрезан: он кончается на байте %2, внутри 54-байтового заголовка BMP")).arg(file, detail);
    case LoadCause::BadSize: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Недопустимый размер кадра в файле %1: %2")).arg(file, SizeText(verdict));
    case LoadCause::TooLarge: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Кадр в файле %1 больше допустимого: %2")).arg(file, SizeText(verdict));
    case LoadCause::BitsPerPixel: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1: %2 бит на пиксель не поддерживается")).arg(file, detail);
    case LoadCause::Compressed: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1: сжатый BMP (метод %2) не поддерживается")).arg(file, detail);
    case LoadCause::ColourTable:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1: BMP с палитрой из %2 цветов не поддерживается")).arg(file, detail);
    case LoadCause::PixelOffset: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1: пиксели начинаются с байта %2, а не с 54")).arg(file, detail);
    case LoadCause::Damaged:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 повреждён или обрезан: изображение не удаётся прочитать")).arg(file);
    case LoadCause::CannotShow: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 не удаётся показать как изображение")).arg(file);
  }
  // The switch has no default, so a cause without its own case ends here.
  return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Не удаётся загрузить %1")).arg(file);
}

QString RussianTruthReason(const stereoprobe::io::TruthLoad& load, const QString& fileName) {
  using stereoprobe::io::TruthCause;
  const QString file = Tr(QT_TRANSLATE_NOOP("LoadMessages", "«%1»")).arg(fileName);
  // Writes "640 x 480", where SizeText puts "><" between the numbers.
  const auto size = [](stereoprobe::io::TruthSize s) { return IntToStr(s.width) + " x " + IntToStr(s.height); };
  switch (load.cause) {
    case TruthCause::None: return {};
    // Passes the bare fileName because RussianReason adds the quotes itself; `file` would come out
    // quoted twice.
    case TruthCause::File: return RussianReason(load.file, fileName);
    case TruthCause::Empty: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 пуст")).arg(file);
    case TruthCause::NotATruth:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 — не истинная карта: нужен PFM или PNG")).arg(file);
    case TruthCause::Damaged:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Файл %1 повреждён или обрезан: истинную карту не удаётся прочитать"))
          .arg(file);
    case TruthCause::BadSize:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Недопустимый размер истинной карты в файле %1: %2")).arg(file, size(load.size));
    case TruthCause::TooLarge:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Истинная карта в файле %1 больше допустимого: %2")).arg(file, size(load.size));
    // The truth's size comes first, then the frames': "размером 641 x 555, а кадры 1282 x 1110".
    case TruthCause::WrongSize:
      return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Истинная карта в файле %1 размером %2, а кадры %3"))
          .arg(file, size(load.size), size(load.expected));
    // This sentence has no place for the file name.
    case TruthCause::BadScale: return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Масштаб истинной карты должен быть больше нуля"));
  }
  return Tr(QT_TRANSLATE_NOOP("LoadMessages", "Не удаётся загрузить %1")).arg(file);
}
