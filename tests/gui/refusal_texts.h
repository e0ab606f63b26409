#pragma once

#include <QString>
#include <cstdint>

#include "core/frame_reader.h"

// What the window's error box says when it refuses a frame, written out by hand as the user
// reads it, for every cause a refusal can have: a changed message fails every test that reads
// this table. "{file}" stands for the file's name as chosen, inside the box's guillemets; the
// numbers are those of the verdict beside each text.
namespace stereoprobe::gui {

struct RefusalText {
  LoadCause cause;
  int32_t detail;  // the verdict's number (see LoadCause)
  int32_t width;   // the verdict's size, pixels, for the causes that name it
  int32_t height;
  const char* text;
};

// A cause no reader gives: the message for a verdict the window does not know.
inline constexpr LoadCause kUnknownCause = static_cast<LoadCause>(99);

inline constexpr RefusalText kRefusalTexts[] = {
    {LoadCause::NotFound, 2, 0, 0, "Не удаётся открыть «{file}»: файл не найден"},
    {LoadCause::NoPermission, 13, 0, 0, "Нет прав на чтение файла «{file}»"},
    {LoadCause::IsDirectory, 21, 0, 0, "«{file}» — это папка, а не файл"},
    {LoadCause::ReadError, 5, 0, 0, "Не удаётся прочитать файл «{file}»"},
    {LoadCause::FileTooLarge, 256, 0, 0, "Файл «{file}» больше 256 МиБ: такого кадра не бывает"},
    {LoadCause::NotAPicture, 0, 0, 0, "Файл «{file}» — не изображение ни одного известного формата"},
    {LoadCause::CutOffHeader, 4, 0, 0,
     "Файл «{file}» обрезан: он кончается на байте 4, внутри 54-байтового заголовка BMP"},
    {LoadCause::BadSize, 0, 0, 48, "Недопустимый размер кадра в файле «{file}»: 0 >< 48"},
    {LoadCause::TooLarge, 2048, 2049, 1536, "Кадр в файле «{file}» больше допустимого: 2049 >< 1536"},
    {LoadCause::BitsPerPixel, 16, 64, 48, "Файл «{file}»: 16 бит на пиксель не поддерживается"},
    {LoadCause::Compressed, 1, 64, 48, "Файл «{file}»: сжатый BMP (метод 1) не поддерживается"},
    {LoadCause::ColourTable, 16, 64, 48, "Файл «{file}»: BMP с палитрой из 16 цветов не поддерживается"},
    {LoadCause::PixelOffset, 138, 64, 48, "Файл «{file}»: пиксели начинаются с байта 138, а не с 54"},
    {LoadCause::Damaged, 0, 0, 0, "Файл «{file}» повреждён или обрезан: изображение не удаётся прочитать"},
    {LoadCause::CannotShow, 0, 0, 0, "Файл «{file}» не удаётся показать как изображение"},
    {kUnknownCause, 0, 0, 0, "Не удаётся загрузить «{file}»"},
};

// The table's text for the cause with the file's name put in; empty for a cause not in it.
inline QString refusalText(LoadCause cause, const QString& file) {
  for (const RefusalText& row : kRefusalTexts) {
    if (row.cause == cause) return QString::fromUtf8(row.text).replace("{file}", file);
  }
  return {};
}

}  // namespace stereoprobe::gui
