// Loading a 2048 x 1536 frame: our reader against Qt's BMP decoder on the same file.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/frame_reader.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe;

// The file is written once per run, into the system's temporary folder (the page cache then
// holds it, so both readers are measured without the disk).
const std::string& largestFrame() {
  static const std::string path = [] {
    const std::string name =
        (std::filesystem::temp_directory_path() / "stereoprobe-bench-2048x1536.bmp").string();
    const samples::StereoImages images =
        samples::randomDotPair({.width = 2048, .height = 1536, .squareSize = 512});
    samples::writeFile(name, samples::encodeBmp(images.left));
    return name;
  }();
  return path;
}

void BM_LoadFrame2048x1536(benchmark::State& state) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  const std::string& path = largestFrame();
  for (auto _ : state) {
    const FrameVerdict verdict = loadFrame(path, *pair, Side::Left);
    if (!verdict.accepted()) state.SkipWithError(verdict.reason.c_str());
    benchmark::DoNotOptimize(pair->LeftPixels[2047][1535][2]);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{2048} * 1536 * 3);
}
BENCHMARK(BM_LoadFrame2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceQImageDecode2048x1536(benchmark::State& state) {
  const QString path = QString::fromStdString(largestFrame());
  for (auto _ : state) {
    QImage image;
    if (!image.load(path, "BMP")) state.SkipWithError("QImage could not read the frame");
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{2048} * 1536 * 3);
}
BENCHMARK(BM_ReferenceQImageDecode2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
