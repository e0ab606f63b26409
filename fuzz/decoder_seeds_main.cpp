// stereoprobe-decoder-seeds DIR: writes the frame decoder's seed corpus into DIR, one file a
// seed.
#include <cstdio>
#include <exception>
#include <string>

#include "fuzz/decoder_seeds.h"
#include "tools/samples/bmp_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: stereoprobe-decoder-seeds DIR (an existing directory)\n", stderr);
    return 2;
  }
  try {
    for (const stereoprobe::fuzz::Seed& seed : stereoprobe::fuzz::decoderSeedCorpus()) {
      stereoprobe::samples::writeFile(std::string(argv[1]) + "/" + seed.name, seed.bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-decoder-seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
