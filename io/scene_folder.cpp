/*
 * Finds scene folders on disk, opens one into its paths and calibration, and decodes the occlusion
 * mask that may lie beside the frames. The search and the opening rest on the same three required
 * files. Opening and mask loading report a refusal as an empty optional with a reason, while the
 * search simply passes over what it cannot reach. The mask is checked against the expected size
 * first, then decoded and stored bottom row first.
 */
#include "io/scene_folder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/page_memory.h"
#include "io/file_bytes.h"

namespace stereoprobe::io {

namespace {

namespace fs = std::filesystem;

bool isFile(const fs::path& path) {
  // An error counts as "not a file", so a missing or unreachable path gives false instead of an
  // exception. Links are followed.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

MaskLoad refuseMask(const std::string& name, const std::string& why) {
  return {std::nullopt, "cannot read " + name + ": " + why};
}

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// `seen` holds the resolved folders already searched: a folder is searched once however often
// it is reached, so that a link loop ends at its first turn.
void findBelow(const fs::path& folder, const fs::path& relative, std::set<fs::path>& seen,
               std::vector<FoundScene>& found) {
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  // The folder is marked before its children are visited, so a link further down that leads back
  // here finds it in the set. A path that cannot be resolved also ends here.
  if (error || !seen.insert(resolved).second) return;
  if (isSceneFolder(folder.string())) {
    found.push_back({folder.string(), relative.generic_string(), resolved.string()});
    return;
  }
  std::vector<fs::path> children;
  // The error_code forms keep an unreadable folder from throwing. If the listing fails part way,
  // the children gathered so far are still searched.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) children.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result repeatable and settles which of two
  // links to one folder is reached first.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) findBelow(child, relative / child.filename(), seen, found);
}

}  // namespace

bool isSceneFolder(const std::string& folder) {
  const fs::path root(folder);
  return isFile(root / kSceneLeft) && isFile(root / kSceneRight) && isFile(root / kSceneCalibration);
}

SceneOpen openSceneFolder(const std::string& folder) {
  const fs::path root(folder);
  std::error_code error;
  if (!fs::is_directory(root, error)) return {std::nullopt, folder + " is not a folder"};
  // Tested one by one, unlike in isSceneFolder, so that the reason can name the first file
  // missing.
  for (const char* needed : {kSceneLeft, kSceneRight, kSceneCalibration}) {
    if (!isFile(root / needed)) {
      return {std::nullopt, folder + " is not a scene folder: " + needed + " is missing"};
    }
  }
  SceneFolder scene;
  // "data/Adirondack/" names the folder Adirondack, as "data/Adirondack" does.
  const fs::path named = root.has_filename() ? root : root.parent_path();
  scene.name = named.filename().string();
  scene.left = (root / kSceneLeft).string();
  scene.right = (root / kSceneRight).string();
  scene.calibrationPath = (root / kSceneCalibration).string();
  CalibrationLoad calibration = loadCalibrationFile(scene.calibrationPath);
  if (!calibration.loaded()) return {std::nullopt, calibration.reason};
  scene.calibration = *calibration.calibration;
  // An ndisp of 290 gives 289; without ndisp the range stays absent.
  if (scene.calibration.ndisp) scene.maxDisparity = *scene.calibration.ndisp - 1;
  for (const char* truth : {kSceneTruth, kSceneTruthOlder}) {
    // The empty() test lets the first name found win, so the order of the list is the order of
    // preference.
    if (scene.truth.empty() && isFile(root / truth)) scene.truth = (root / truth).string();
  }
  if (isFile(root / kSceneMask)) scene.mask = (root / kSceneMask).string();
  return {std::move(scene), ""};
}

std::vector<FoundScene> findSceneFolders(const std::vector<std::string>& roots) {
  std::vector<FoundScene> found;
  // One set serves all the roots; with a set for each, a scene reached from two roots would be
  // listed twice.
  std::set<fs::path> seen;
  for (const std::string& root : roots) findBelow(fs::path(root), fs::path(), seen, found);
  return found;
}

MaskLoad decodeOcclusionMask(std::span<const uint8_t> bytes, const std::string& name,
                             const TruthSize& expected) {
  // fromRawData wraps the caller's bytes without copying them, so they must outlive the buffer and
  // the reader, as they do within this call.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid()) return refuseMask(name, bytes.empty() ? "the file is empty" : "not a PNG file");
  if (size.width() != expected.width || size.height() != expected.height) {
    return refuseMask(name, sizeText(expected.width, expected.height) + " expected, " +
                                sizeText(size.width(), size.height()) + " found");
  }
  QImage image = reader.read();
  // The copying below walks the image by the size from the header, so a decoded image of another
  // size must not get past here.
  if (image.isNull() || image.size() != size) {
    return refuseMask(name, "the PNG cannot be decoded (" + reader.errorString().toStdString() + ")");
  }
  // A grey PNG comes out as Grayscale8 exactly; any other form is made 8-bit RGB and its red
  // channel taken, as ground truth takes its first channel.
  const bool grey = image.format() == QImage::Format_Grayscale8;
  // RGB32 holds one 32-bit QRgb per pixel, the layout the cast in the loop below relies on.
  if (!grey) image.convertTo(QImage::Format_RGB32);
  engine::OcclusionMask mask{size.width(), size.height(), {}};
  // On pages mapped in one call rather than a fault a page, appended rather than written over
  // zeros. QImage row 0 is the top row; the mask's row 0 is the bottom one.
  reserveOnPages(mask.value, size_t(size.width()) * size_t(size.height()));
  // Values are appended, so the rows are walked backwards: with a height of 3, Qt rows 2, 1, 0
  // become mask rows 0, 1, 2.
  for (int32_t qtRow = mask.height - 1; qtRow >= 0; --qtRow) {
    const uchar* line = image.constScanLine(qtRow);
    if (grey) {
      // Takes width bytes and no more, since Qt pads scan lines to a multiple of four: a width of
      // 5 uses 5 bytes of 8.
      mask.value.insert(mask.value.end(), line, line + mask.width);
      continue;
    }
    for (int32_t x = 0; x < mask.width; ++x) {
      mask.value.push_back(uint8_t(qRed(reinterpret_cast<const QRgb*>(line)[x])));
    }
  }
  return {std::move(mask), ""};
}

MaskLoad loadOcclusionMaskFile(const std::string& path, const TruthSize& expected) {
  const FileBytes file = readFileBytes(path);
  // A read failure keeps the reader's own reason; later refusals name the file by its path.
  if (!file.failure.accepted()) return {std::nullopt, file.failure.reason};
  return decodeOcclusionMask(file.bytes, path, expected);
}

}  // namespace stereoprobe::io
