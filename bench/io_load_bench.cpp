// Loading a 2048 x 1536 PNG through the I/O layer (decode and samples into the pair) against
// decoding the same file into a QImage alone, in the same run: the samples may cost at most
// 15 % on top of Qt's decoding.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "io/frame_decoder.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe;

// Written once per run into the system's temporary folder, so the page cache holds it and both
// sides are measured without the disk.
const std::string& largestPng() {
  static const std::string path = [] {
    const std::string name =
        (std::filesystem::temp_directory_path() / "stereoprobe-bench-2048x1536.png").string();
    const samples::StereoImages images =
        samples::randomDotPair({.width = 2048, .height = 1536, .squareSize = 512});
    samples::writeFile(name, samples::encodeWithQt(samples::toQImage(images.left), "png"));
    return name;
  }();
  return path;
}

const std::vector<uint8_t>& largestPngBytes() {
  static const std::vector<uint8_t> bytes = io::readFileBytes(largestPng()).bytes;
  return bytes;
}

// A pair whose pages have been written once, as the window's pair is after its first load: the
// system's first touch of 36 MiB is no part of a load's cost.
PairPtr warmPair() {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  io::loadFrameFile(largestPng(), *pair, Side::Left);
  return pair;
}

void BM_LoadPngFile2048x1536(benchmark::State& state) {
  PairPtr pair = warmPair();
  const std::string& path = largestPng();
  for (auto _ : state) {
    const FrameVerdict verdict = io::loadFrameFile(path, *pair, Side::Left);
    if (!verdict.accepted()) state.SkipWithError(verdict.reason.c_str());
    benchmark::DoNotOptimize(pair->LeftPixels[2047][1535][2]);
  }
}
BENCHMARK(BM_LoadPngFile2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceQImageReadPngFile2048x1536(benchmark::State& state) {
  const QString path = QString::fromStdString(largestPng());
  for (auto _ : state) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("QImageReader could not read the frame");
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ReferenceQImageReadPngFile2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's way: bytes read once, then the one decoding that gives picture and samples.
void BM_DecodeAndStorePngBytes2048x1536(benchmark::State& state) {
  PairPtr pair = warmPair();
  const std::vector<uint8_t>& bytes = largestPngBytes();
  for (auto _ : state) {
    const io::DecodedFrame frame = io::decodeFrame(bytes, "bench.png", *pair);
    io::storeFrame(frame, bytes, *pair, Side::Left);
    if (!frame.verdict.accepted()) state.SkipWithError(frame.verdict.reason.c_str());
    benchmark::DoNotOptimize(pair->LeftPixels[2047][1535][2]);
  }
}
BENCHMARK(BM_DecodeAndStorePngBytes2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceQImageFromPngBytes2048x1536(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = largestPngBytes();
  for (auto _ : state) {
    const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    if (image.isNull()) state.SkipWithError("QImage could not decode the frame");
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ReferenceQImageFromPngBytes2048x1536)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
