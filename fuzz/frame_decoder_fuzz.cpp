// libFuzzer entry point: any bytes through the I/O layer's frame decoder and its checks
// (fuzz/decoder_harness.h).
#include <cstdio>
#include <cstdlib>
#include <span>

#include <QtGlobal>

#include "fuzz/decoder_harness.h"

namespace {

// A full sweep of both 36 MiB arrays costs about as much as a few hundred small inputs.
constexpr int32_t kSweepEvery = 1000;

// Qt's readers complain on standard error about every damaged input; the fuzzer's own output
// would drown in them.
void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static stereoprobe::fuzz::DecoderHarness harness = [] {
    qInstallMessageHandler(dropQtMessages);
    return stereoprobe::fuzz::DecoderHarness(kSweepEvery);
  }();
  const std::string problem = harness.check(std::span<const uint8_t>(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "frame decoder invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
