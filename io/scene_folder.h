#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/scores.h"
#include "io/calibration.h"
#include "io/ground_truth.h"

// A scene as the Middlebury sets lay it out: one folder per scene holding
//   im0.png        the left frame
//   im1.png        the right frame
//   calib.txt      the calibration (ndisp gives the range 0..ndisp - 1)
//   disp0GT.pfm    the left frame's true disparities (older sets: disp0.pfm), optional
//   mask0nocc.png  255 non-occluded, 128 occluded, 0 unknown, optional
namespace stereoprobe::io {

inline constexpr const char* kSceneLeft = "im0.png";
inline constexpr const char* kSceneRight = "im1.png";
inline constexpr const char* kSceneCalibration = "calib.txt";
inline constexpr const char* kSceneTruth = "disp0GT.pfm";
inline constexpr const char* kSceneTruthOlder = "disp0.pfm";
inline constexpr const char* kSceneMask = "mask0nocc.png";

// What a caller needs to load the scene: the paths of its files and its calibration, read.
// The frames, the truth and the mask are loaded by the caller (each has its own reader), so a
// window can load them as it loads any frame.
struct SceneFolder {
  std::string name;             // the folder's own name ("Adirondack")
  std::string left;             // paths
  std::string right;
  std::string calibrationPath;
  Calibration calibration;
  std::string truth;            // disp0GT.pfm, else disp0.pfm; empty when neither is there
  std::string mask;             // empty when there is none
  // The range the calibration asks for, 0..ndisp - 1; absent without ndisp.
  std::optional<int32_t> maxDisparity;
};

struct SceneOpen {
  std::optional<SceneFolder> scene;
  std::string reason;  // one line naming the folder or the file; empty when opened
  bool opened() const { return scene.has_value(); }
};

// Reads the calibration and finds the other files; refused when the folder, im0.png, im1.png or
// calib.txt is missing, or the calibration cannot be read.
SceneOpen openSceneFolder(const std::string& folder);

// True when the folder holds im0.png, im1.png and calib.txt.
bool isSceneFolder(const std::string& folder);

// A scene folder found below a root.
struct FoundScene {
  std::string path;      // the root as given, joined with `relative`
  std::string relative;  // from the root, '/' between folders; empty when the root is the scene
  std::string resolved;  // absolute, every link, "." and ".." resolved: one per folder on disk
};

// Every scene folder at or below each root (a root may itself be one), each once: a folder
// reached a second time (a root given twice or inside another, two links to one folder, a link
// back to a folder above it) is passed over, and the first way it was reached counts. Roots in
// the order given, paths sorted within a root; links to folders are followed; a scene folder's
// own subfolders are not searched. Folders that cannot be listed are passed over.
std::vector<FoundScene> findSceneFolders(const std::vector<std::string>& roots);

struct MaskLoad {
  std::optional<engine::OcclusionMask> mask;
  std::string reason;  // "cannot read NAME: ..."; empty when loaded
  bool loaded() const { return mask.has_value(); }
};

// A PNG of the frames' size (`expected`), its first channel (grey, or red) at 8 bits, bottom
// row first. The size is judged from the header before anything is decoded.
MaskLoad decodeOcclusionMask(std::span<const uint8_t> bytes, const std::string& name,
                             const TruthSize& expected);
MaskLoad loadOcclusionMaskFile(const std::string& path, const TruthSize& expected);

}  // namespace stereoprobe::io
