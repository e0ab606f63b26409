/*
 * Files of a stereo scene are read into NumPy arrays, and disparity maps are turned into depths,
 * point clouds and PLY files, with the engine and io code doing the work. Arguments are checked
 * and converted while the interpreter lock is held, the heavy work runs with it released, and
 * results become arrays or exceptions. Calibration links the steps: read_scene returns one inside
 * its Scene, and depth and point_cloud take it. defineScenes binds everything to the module.
 */
#include "python/scenes.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/depth.h"
#include "engine/pair_view.h"
#include "io/calibration.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/ply_file.h"
#include "io/scene_folder.h"
#include "python/arrays.h"
#include "python/errors.h"
#include "python/scenes_docs.h"
#include "tools/run/run_input.h"

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

using Path = std::filesystem::path;

// The camera of a rectified pair and the range of its scene, in the field's own terms. A
// calib.txt may give a range alone (ndisp, no cam0, doffs or baseline): then there is no
// geometry, and depth() and point_cloud() refuse it as --depth-out and --ply do.
struct Calibration {
  // The five camera values are present or absent together; there is no state with a focal length
  // but no baseline.
  std::optional<engine::Camera> geometry;  // f, cx, cy (pixels), baseline (in `unit`), doffs (pixels)
  std::optional<int32_t> ndisp;            // disparities 0..ndisp - 1 cover the scene
  std::string unit;                        // of the baseline, depths and points

  // The argument is the Python call to name in the message. depth() and pointCloud() call this
  // with the interpreter lock released, which works because py::value_error carries only text and
  // touches no Python object until pybind11 translates it.
  engine::Camera camera(const char* user) const {
    if (!geometry) {
      throw py::value_error(std::string("the calibration has no geometry (no cam0, doffs or baseline, only a range): ") +
                            user + " needs them");
    }
    return *geometry;
  }
  // The member pointer is a template argument, so each Camera member gets a getter with an address
  // of its own that def_property_readonly can bind. The empty optional reaches Python as None
  // through pybind11/stl.h.
  template <double engine::Camera::*Field>
  std::optional<double> field() const {
    if (!geometry) return std::nullopt;
    return (*geometry).*Field;
  }
};

Calibration calibrationOf(const io::Calibration& c) { return {c.camera, c.ndisp, c.unit}; }

// The py::object members are counted Python references, so a Scene may be made, copied or
// destroyed only while the interpreter lock is held.
struct Scene {
  std::string name;
  py::object left;
  py::object right;
  Calibration calibration;
  py::object truth;  // None without one
  py::object mask;   // None without one
};

// A fresh pair: 72 MiB of address space whose pages the system gives only where a frame lands.
PairPtr emptyPair() {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  return pair;
}

// The decoder writes into one side of a pair, so a lone frame is loaded as the left side and the
// right one is never filled.
py::array_t<uint8_t> readFrame(const Path& path) {
  PairPtr pair = emptyPair();
  FrameVerdict verdict;
  {
    py::gil_scoped_release released;
    verdict = io::loadFrameFile(path.string(), *pair, Side::Left);
  }
  // Judged after the block, when the lock is held again, and before any array is made from the
  // buffer.
  if (!verdict.accepted()) throwFrameRefusal(verdict);
  return frameArrayOf(engine::sampleViewOf(*pair, Side::Left));
}

// A bad scale is the caller's argument, hence ValueError. A failure of the file itself takes the
// same route as a refused frame, and whatever remains becomes a FileError with the loader's
// reason.
[[noreturn]] void throwTruthRefusal(const io::TruthLoad& load) {
  if (load.cause == io::TruthCause::BadScale) throw py::value_error(load.reason);
  if (load.cause == io::TruthCause::File) throwFrameRefusal(load.file);
  throw FileError(load.reason);
}

py::array_t<float> truthArrayOf(const engine::GroundTruth& truth) {
  return topFirstArray<float>(truth.disparity, truth.width, truth.height);
}

py::array_t<float> readTruth(const Path& path, std::optional<double> scale) {
  io::TruthLoad load;
  {
    py::gil_scoped_release released;
    // The second member is the size the map must have; a truth read on its own has no frames to
    // fit, so none is demanded.
    load = io::loadGroundTruthFile(path.string(), {scale, std::nullopt});
  }
  if (!load.loaded()) throwTruthRefusal(load);
  return truthArrayOf(*load.truth);
}

// The scene's truth and mask, of the frames' size, as the command line reads them.
struct SceneMaps {
  std::optional<engine::GroundTruth> truth;
  std::optional<engine::OcclusionMask> mask;
};

// Called by readScene with the interpreter lock released, so it returns plain C++ maps and leaves
// making arrays to the caller. An empty path means that the map is absent: its optional stays
// empty, which is not an error.
SceneMaps loadSceneMaps(const tools::Sources& sources, int32_t width, int32_t height) {
  SceneMaps maps;
  const io::TruthSize size{width, height};
  if (!sources.truthPath.empty()) {
    // No scale is given, so the loader's default for the file's form applies, while the frames'
    // size is required.
    io::TruthLoad truth = io::loadGroundTruthFile(sources.truthPath, {std::nullopt, size});
    if (!truth.loaded()) throwTruthRefusal(truth);
    maps.truth = std::move(truth.truth);
  }
  if (!sources.maskPath.empty()) {
    io::MaskLoad mask = io::loadOcclusionMaskFile(sources.maskPath, size);
    if (!mask.loaded()) throw FileError(mask.reason);
    maps.mask = std::move(mask.mask);
  }
  return maps;
}

Scene readScene(const Path& folder) {
  // These three outlive the unlocked block because the arrays are built from them after it.
  tools::FrameBufferPair frames;
  std::optional<io::SceneFolder> found;
  SceneMaps maps;
  {
    // A throw inside this block first unwinds the release object, which takes the lock back before
    // pybind11 turns the exception into a Python one.
    py::gil_scoped_release released;
    io::SceneOpen scene = io::openSceneFolder(folder.string());
    if (!scene.opened()) throw FileError(scene.reason);
    found = std::move(scene.scene);
    // The sources are taken from the moved-to scene, since scene.scene has been emptied by the
    // move above.
    const tools::Sources sources = tools::sceneSources(*found);
    if (std::string problem = tools::loadFramePair(sources.left, sources.right, frames); !problem.empty()) {
      throw FileError(problem);
    }
    // The frames are loaded first because their size is what the calibration, the truth and the
    // mask are then checked against.
    const int32_t width = frames.left.width();
    const int32_t height = frames.left.height();
    if (std::string problem = tools::calibrationProblem(sources, width, height); !problem.empty()) {
      throw FileError(problem);
    }
    maps = loadSceneMaps(sources, width, height);
  }
  // Truth and mask start as None and are replaced only when a map was loaded, so Python sees None
  // exactly for the absent ones.
  Scene scene{found->name, frameArrayOf(engine::sampleViewOf(frames.left)),
              frameArrayOf(engine::sampleViewOf(frames.right)), calibrationOf(found->calibration),
              py::none(), py::none()};
  if (maps.truth) scene.truth = truthArrayOf(*maps.truth);
  if (maps.mask) scene.mask = topFirstArray<uint8_t>(maps.mask->value, maps.mask->width, maps.mask->height);
  return scene;
}

py::array_t<float> depth(const py::array& disparity, const Calibration& calibration) {
  const EngineMap map = engineMapOf(disparity, "disparity");
  std::vector<float> depths;
  {
    py::gil_scoped_release released;
    // A calibration with a range alone is refused here, before depthMap runs, because its argument
    // is evaluated first.
    depths = engine::depthMap(map.values, map.width, map.height, calibration.camera("depth()"));
  }
  return topFirstArray<float>(depths, map.width, map.height);
}

py::tuple pointCloud(const py::array& disparity, const py::array& left, const Calibration& calibration) {
  const EngineMap map = engineMapOf(disparity, "disparity");
  const engine::PixelView frame = pixelViewOf(left, "left");
  // The cloud call is given only the map's width and height, so a frame of another size has to be
  // turned away before its colours are looked up by the map's pixels.
  requireSize("left", frame.width, frame.height, "disparity", map.width, map.height);
  std::vector<engine::CloudPoint> points;
  {
    py::gil_scoped_release released;
    points = engine::pointCloud(map.values, map.width, map.height, calibration.camera("point_cloud()"), rgbOf(frame));
  }
  const auto count = py::ssize_t(points.size());
  // Both arrays are new and contiguous in row order, so the two running pointers below fill them
  // row after row: 10 points write 30 floats and 30 bytes. No points give arrays of shape (0, 3).
  py::array_t<float> positions({count, py::ssize_t(3)});
  py::array_t<uint8_t> colours({count, py::ssize_t(3)});
  float* position = positions.mutable_data();
  uint8_t* colour = colours.mutable_data();
  for (const engine::CloudPoint& p : points) {
    *position++ = p.x;
    *position++ = p.y;
    *position++ = p.z;
    *colour++ = p.red;
    *colour++ = p.green;
    *colour++ = p.blue;
  }
  return py::make_tuple(positions, colours);
}

// forcecast converts other number types, so float64 points are accepted and narrowed to float32.
// The colours come as a plain array on purpose: their type is tested by hand, since a cast would
// quietly change values that do not fit a byte.
void writePly(const Path& path, const py::array_t<float, py::array::forcecast>& points,
              const py::array& colours, bool ascii) {
  if (points.ndim() != 2 || points.shape(1) != 3) throw py::value_error("points must be of shape (N, 3)");
  // Kind 'u' with one byte per item is uint8. The dimension count is tested before shape(1), which
  // would raise an IndexError on a one-dimensional array.
  if (colours.dtype().kind() != 'u' || colours.itemsize() != 1 || colours.ndim() != 2 || colours.shape(1) != 3 ||
      colours.shape(0) != points.shape(0)) {
    throw py::value_error("colours must be uint8 red, green, blue of shape (" + std::to_string(points.shape(0)) +
                          ", 3)");
  }
  const auto* bytes = static_cast<const uint8_t*>(colours.data());
  // The points are copied into C++ memory so that the file can be written without the lock and
  // without reading the arrays.
  std::vector<engine::CloudPoint> cloud(size_t(points.shape(0)));
  for (py::ssize_t k = 0; k < points.shape(0); ++k) {
    // Colours may be any strided view, so bytes are found through the strides. In a contiguous
    // array these are (3, 1), and the green of row 2 is at 2 * 3 + 1 = 7. A view reversed by [:,
    // ::-1] has strides(1) = -1, and the steps then go backwards from its first element.
    const uint8_t* rgb = bytes + k * colours.strides(0);
    cloud[size_t(k)] = {points.at(k, 0), points.at(k, 1), points.at(k, 2), rgb[0], rgb[colours.strides(1)],
                        rgb[2 * colours.strides(1)], 0};
  }
  io::WriteVerdict verdict;
  {
    py::gil_scoped_release released;
    verdict = io::writePly(path.string(), cloud, ascii ? io::PlyForm::Ascii : io::PlyForm::BinaryLittleEndian);
  }
  if (!verdict.written()) throw FileError(verdict.reason);
}

// A calibration made from Python has its geometry in full; only one read from a file can lack it.
Calibration makeCalibration(double f, double cx, double cy, double baseline, double doffs,
                            std::optional<int32_t> ndisp, std::string unit) {
  // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, but so is NaN <=
  // 0. Python's repr puts the number in the message as Python prints it.
  if (!(f > 0)) throw py::value_error("f must be positive, not " + py::repr(py::float_(f)).cast<std::string>());
  if (!(baseline > 0)) {
    throw py::value_error("baseline must be positive, not " + py::repr(py::float_(baseline)).cast<std::string>());
  }
  // The smallest range, 1, covers disparity 0 alone.
  if (ndisp && *ndisp < 1) throw py::value_error("ndisp must be at least 1, not " + std::to_string(*ndisp));
  return {engine::Camera{f, cx, cy, baseline, doffs}, ndisp, std::move(unit)};
}

// Each value goes through Python's own repr, so an absent one prints as None and the unit is
// quoted, as in ndisp=None, unit='mm'.
std::string calibrationRepr(const Calibration& c) {
  const auto text = [](const py::object& value) { return py::repr(value).cast<std::string>(); };
  return "Calibration(f=" + text(py::cast(c.field<&engine::Camera::focal>())) +
         ", cx=" + text(py::cast(c.field<&engine::Camera::cx>())) +
         ", cy=" + text(py::cast(c.field<&engine::Camera::cy>())) +
         ", baseline=" + text(py::cast(c.field<&engine::Camera::baseline>())) +
         ", doffs=" + text(py::cast(c.field<&engine::Camera::doffs>())) + ", ndisp=" + text(py::cast(c.ndisp)) +
         ", unit=" + text(py::str(c.unit)) + ")";
}

}  // namespace

void defineScenes(py::module_& m) {
  // The classes are registered before the functions that use them, because pybind11 writes a
  // signature's type names when the function is defined and would otherwise show the C++ names in
  // help().
  py::class_<Calibration>(m, "Calibration", kCalibrationDoc)
      .def(py::init(&makeCalibration), py::arg("f"), py::arg("cx"), py::arg("cy"), py::arg("baseline"),
           py::arg("doffs") = 0.0, py::arg("ndisp") = py::none(), py::arg("unit") = "mm")
      .def_property_readonly("f", &Calibration::field<&engine::Camera::focal>,
                             "focal length, pixels; None when the file gives a range alone")
      .def_property_readonly("cx", &Calibration::field<&engine::Camera::cx>,
                             "principal point, pixels: column from 0 at the left; None without geometry")
      .def_property_readonly("cy", &Calibration::field<&engine::Camera::cy>,
                             "principal point, pixels: row from 0 at the top; None without geometry")
      .def_property_readonly("baseline", &Calibration::field<&engine::Camera::baseline>,
                             "in unit; None without geometry")
      .def_property_readonly("doffs", &Calibration::field<&engine::Camera::doffs>,
                             "pixels: the right principal point's column minus the left's; None without geometry")
      .def_readonly("ndisp", &Calibration::ndisp, "disparities 0..ndisp - 1 cover the scene; None when not given")
      .def_readonly("unit", &Calibration::unit, "of the baseline, depths and points: \"mm\" or \"m\"")
      .def("__repr__", &calibrationRepr);
  // No constructor is bound, so Python code gets a Scene only from read_scene. The attributes
  // cannot be rebound, but each access gives the same array object, not a copy.
  py::class_<Scene>(m, "Scene", kSceneDoc)
      .def_readonly("name", &Scene::name, "the folder's own name")
      .def_readonly("left", &Scene::left, "(H, W, 3) uint8 B, G, R: im0.png")
      .def_readonly("right", &Scene::right, "(H, W, 3) uint8 B, G, R: im1.png")
      .def_readonly("calibration", &Scene::calibration, "calib.txt")
      .def_readonly("truth", &Scene::truth, "(H, W) float32, NaN unknown: disp0GT.pfm or disp0.pfm; or None")
      .def_readonly("mask", &Scene::mask, "(H, W) uint8, 255 non-occluded: mask0nocc.png; or None")
      .def("__repr__", [](const Scene& s) { return "<stereoprobe.Scene " + py::repr(py::str(s.name)).cast<std::string>() + ">"; });
  m.def("read_frame", &readFrame, kReadFrameDoc, py::arg("path"));
  m.def("read_truth", &readTruth, kReadTruthDoc, py::arg("path"), py::arg("scale") = py::none());
  m.def("read_scene", &readScene, kReadSceneDoc, py::arg("folder"));
  m.def("depth", &depth, kDepthDoc, py::arg("disparity"), py::arg("calibration"));
  m.def("point_cloud", &pointCloud, kPointCloudDoc, py::arg("disparity"), py::arg("left"), py::arg("calibration"));
  // After kw_only, ascii has to be passed by name; a bare fourth argument is a TypeError.
  m.def("write_ply", &writePly, kWritePlyDoc, py::arg("path"), py::arg("points"), py::arg("colours"),
        py::kw_only(), py::arg("ascii") = false);
}

}  // namespace stereoprobe::python
