/*
 * Writes a set of BMP files and special paths into a folder and pairs each with the exact verdict
 * the frame reader must give. Four helpers append to one vector in turn: files cut off in the
 * header, impossible or excessive sizes, unsupported formats, and unusual paths together with the
 * valid frames. Their rows are built by refused() or accepted(), so only accepted rows carry a
 * picture. The command-line test looks cases up by name and both tests compare reasons word for
 * word, so names and texts here are part of what the tests rely on.
 */
#include "tests/robustness/hostile_cases.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "tools/samples/random_dot.h"

namespace stereoprobe::testing {

namespace {

using samples::BmpFields;
using samples::Image;
using samples::randomDotImage;

// Rows of 4 pixels take 12 bytes and need no padding, so a whole file is 54 + 3 * 12 = 90 bytes.
constexpr int32_t kWidth = 4;   // the small frame most files are built from
constexpr int32_t kHeight = 3;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

const std::string kNotBmp = "not a BMP file (it does not begin with \"BM\")";


// The picture stays empty, so callers must look at the status before they dereference it.
HostileCase refused(std::string name, std::string path, LoadStatus status, int32_t width,
                    int32_t height, std::string reason) {
  return {std::move(name), std::move(path), status, width, height, std::move(reason), {}};
}

// The expected size comes from the picture itself, so the two cannot disagree. The picture is
// moved, not copied, into the case.
HostileCase accepted(std::string name, std::string path, Image picture) {
  const int32_t width = picture.width();
  const int32_t height = picture.height();
  return {std::move(name), std::move(path), LoadStatus::Accepted, width, height, {},
          std::move(picture)};
}

// A file that ends after `length` bytes of a valid header: the first two bytes decide whether it
// is a BMP file at all, any shorter header is cut off.
void addHeaderCuts(const TempDir& folder, std::vector<HostileCase>& cases) {
  const std::vector<uint8_t> whole = samples::encodeBmp(randomDotImage(kWidth, kHeight, 1));
  // Lengths run from 0 to 53; 54 would be a complete header and belongs to another kind of case.
  for (size_t length = 0; length < 54; ++length) {
    const std::string name = "header cut at byte " + std::to_string(length);
    const std::string path = folder.write("cut-" + std::to_string(length) + ".bmp",
                                          std::vector<uint8_t>(whole.begin(), whole.begin() + length));
    // Lengths 0 and 1 cannot hold "BM"; from 2 on the reason names the cut. The size stays 0 x 0
    // even when the cut lies past the size fields, as at byte 30: an incomplete header yields no
    // size.
    cases.push_back(length < 2 ? refused(name, path, LoadStatus::Unsupported, 0, 0, kNotBmp)
                               : refused(name, path, LoadStatus::Unsupported, 0, 0,
                                         "cut off: the file ends at byte " +
                                             std::to_string(length) +
                                             ", inside the 54-byte BMP header"));
  }
}

// Only the header's size fields lie here; the pixels behind them are always those of the 4 x 3
// picture.
void addSizes(const TempDir& folder, std::vector<HostileCase>& cases) {
  struct Size {
    const char* name;
    int32_t width;
    int32_t height;
    LoadStatus status;
    const char* reason;
  };
  // Zero and negative sizes are unsupported, those above 2048 x 1536 too large. Most rows spoil
  // one field and keep the other valid, so the reason can only come from that field; the 2049 x
  // 1537 row spoils both and fixes that width is judged before height.
  const Size kSizes[] = {
      {"width 0", 0, kHeight, LoadStatus::Unsupported, "unsupported: width 0"},
      {"height 0", kWidth, 0, LoadStatus::Unsupported, "unsupported: height 0"},
      {"width -1", -1, kHeight, LoadStatus::Unsupported, "unsupported: width -1"},
      {"height -1", kWidth, -1, LoadStatus::Unsupported, "unsupported: height -1 (top-down BMP)"},
      {"height -480", 640, -480, LoadStatus::Unsupported,
       "unsupported: height -480 (top-down BMP)"},
      {"width 2049", 2049, kHeight, LoadStatus::TooLarge, "too large: width 2049 above 2048"},
      {"height 1537", kWidth, 1537, LoadStatus::TooLarge, "too large: height 1537 above 1536"},
      {"2049 x 1537: the width is named", 2049, 1537, LoadStatus::TooLarge,
       "too large: width 2049 above 2048"},
      {"width 2^31-1", kIntMax, kHeight, LoadStatus::TooLarge,
       "too large: width 2147483647 above 2048"},
      {"height 2^31-1", kWidth, kIntMax, LoadStatus::TooLarge,
       "too large: height 2147483647 above 1536"},
      {"width -2^31", kIntMin, kHeight, LoadStatus::Unsupported, "unsupported: width -2147483648"},
      {"height -2^31", kWidth, kIntMin, LoadStatus::Unsupported,
       "unsupported: height -2147483648 (top-down BMP)"},
  };
  int index = 0;
  for (const Size& size : kSizes) {
    // The flags say that a field is replaced, apart from its value, since 0 and -1 are themselves
    // values under test.
    BmpFields fields;
    fields.overrideWidth = true;
    fields.widthField = size.width;
    fields.overrideHeight = true;
    fields.heightField = size.height;
    const std::string path =
        folder.writeBmp("size-" + std::to_string(index++) + ".bmp",
                        randomDotImage(kWidth, kHeight, 2), fields);
    // The verdict repeats the header's fields unchanged, so a refused height of -480 is expected
    // as -480, not as 0 or 480.
    cases.push_back(refused(size.name, path, size.status, size.width, size.height, size.reason));
  }
}

void addForms(const TempDir& folder, std::vector<HostileCase>& cases) {
  // A null reason marks a file refused for its signature; the loop below then expects kNotBmp and
  // a size of 0 x 0.
  struct Form {
    const char* name;
    BmpFields fields;
    const char* reason;
  };
  // Applies one change to default fields, so each row shows only where its header departs from a
  // plain 24-bit file.
  auto fields = [](auto change) {
    BmpFields f;
    change(f);
    return f;
  };
  const Form kForms[] = {
      {"signature BA", fields([](BmpFields& f) { f.signature[1] = 'A'; }), nullptr},
      {"signature MB", fields([](BmpFields& f) { std::memcpy(f.signature, "MB", 2); }), nullptr},
      {"16 bits per pixel", fields([](BmpFields& f) { f.bitsPerPixel = 16; }),
       "unsupported: 16 bits per pixel (only 24-bit BMP files are read)"},
      {"32 bits per pixel", fields([](BmpFields& f) { f.bitsPerPixel = 32; }),
       "unsupported: 32 bits per pixel (only 24-bit BMP files are read)"},
      {"8 bits per pixel", fields([](BmpFields& f) { f.bitsPerPixel = 8; }),
       "unsupported: 8 bits per pixel (only 24-bit BMP files are read)"},
      {"RLE8: 8 bits, method 1", fields([](BmpFields& f) {
         // Both fields are unsupported, and the expected reason names the bit depth: it is judged
         // before the compression method. The next row keeps 24 bits so that the method itself is
         // reached.
         f.bitsPerPixel = 8;
         f.compression = 1;
       }),
       "unsupported: 8 bits per pixel (only 24-bit BMP files are read)"},
      {"24 bits, method 1", fields([](BmpFields& f) { f.compression = 1; }),
       "unsupported: compressed BMP (method 1)"},
      {"colour table of 16", fields([](BmpFields& f) {
         f.coloursUsed = 16;
         // Sixteen entries of 4 bytes move the pixels to byte 118. That offset would be refused
         // too, so the expected reason also fixes that the colour table is judged first.
         f.pixelOffset = 54 + 16 * 4;
       }),
       "unsupported: colour table of 16 entries"},
      {"pixel data at byte 138", fields([](BmpFields& f) { f.pixelOffset = 138; }),
       "unsupported: pixel data at byte 138, not 54 (save as a 24-bit BMP with the 40-byte "
       "header, e.g. BMP3)"},
  };
  int index = 0;
  for (const Form& form : kForms) {
    // The running index gives each row its own file; with a shared name, earlier cases would point
    // at the last file written.
    const std::string path =
        folder.writeBmp("form-" + std::to_string(index++) + ".bmp",
                        randomDotImage(kWidth, kHeight, 3), form.fields);
    // A file without the signature is refused before its size is read.
    cases.push_back(form.reason == nullptr
                        ? refused(form.name, path, LoadStatus::Unsupported, 0, 0, kNotBmp)
                        : refused(form.name, path, LoadStatus::Unsupported, kWidth, kHeight,
                                  form.reason));
  }
}

void addNames(const TempDir& folder, std::vector<HostileCase>& cases) {
  const std::string directory = folder.path("a folder.bmp");
  std::filesystem::create_directory(directory);
  // A directory can be opened for reading but not read, hence "cannot read" here and "cannot open"
  // for the missing file below.
  cases.push_back(refused("a directory", directory, LoadStatus::Unreadable, 0, 0,
                          "cannot read " + directory + ": Is a directory"));
  const std::string missing = folder.path("missing.bmp");
  cases.push_back(refused("a name that does not exist", missing, LoadStatus::Unreadable, 0, 0,
                          "cannot open " + missing + ": No such file or directory"));
  // Opens normally and gives no bytes, so it must get the same verdict as the header cut at byte
  // 0.
  cases.push_back(refused("/dev/null", "/dev/null", LoadStatus::Unsupported, 0, 0, kNotBmp));
  // Opening a pipe that no one writes to must not wait for a writer: it reads as empty.
  const std::string pipe = folder.path("a pipe.bmp");
  // Without this check a failed mkfifo would surface later as a puzzling "cannot open" verdict. It
  // also fails if the pipe already exists, so the table can be written only once into a given
  // folder.
  if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + pipe);
  cases.push_back(refused("a named pipe without a writer", pipe, LoadStatus::Unsupported, 0, 0,
                          kNotBmp));

  // Spaces, Cyrillic, both quotes and a leading dash: none of it means anything to the reader
  // or to the command line, which takes no options but --help.
  const std::string oddName = "-кадр \"левый\" '№ 1'.bmp";
  struct Frame {
    std::string name;
    std::string file;
    Image picture;
  };
  // The first two widths need row padding in the file (5 pixels are 15 bytes, padded to 16; 1
  // pixel is 3, padded to 4), which the 4-pixel frames never exercise. The last sits exactly on
  // both limits and must still be accepted.
  Frame frames[] = {
      {"a name with spaces, Cyrillic, quotes and a leading dash", oddName, randomDotImage(5, 2, 4)},
      {"1 x 1", "one.bmp", randomDotImage(1, 1, 5)},
      {"2048 x 1536 exactly", "largest.bmp", randomDotImage(2048, 1536, 6)},
  };
  for (Frame& frame : frames) {
    // The top-right pixel is the last in the file and, for the largest frame, in the arrays.
    frame.picture.at(frame.picture.width() - 1, frame.picture.height() - 1) = {11, 22, 33};
    // The file is written after the corner pixel is set, so it matches the expected picture, and
    // before the picture is moved into the case.
    const std::string path = folder.writeBmp(frame.file, frame.picture);
    cases.push_back(accepted(frame.name, path, std::move(frame.picture)));
  }
}

}  // namespace

// Each helper uses its own file names, so none overwrites another's files. The order matters
// little to the verdicts, but the core reader test alternates left and right by position, so
// inserting a case switches the side of those after it.
std::vector<HostileCase> writeHostileFiles(const TempDir& folder) {
  std::vector<HostileCase> cases;
  addHeaderCuts(folder, cases);
  addSizes(folder, cases);
  addForms(folder, cases);
  addNames(folder, cases);
  return cases;
}

}  // namespace stereoprobe::testing
