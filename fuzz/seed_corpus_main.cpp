// stereoprobe-fuzz-seeds DIR: writes the frame reader's seed corpus into DIR, one file a seed.
#include <cstdio>
#include <exception>
#include <string>

#include "fuzz/seed_corpus.h"
#include "tools/samples/bmp_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: stereoprobe-fuzz-seeds DIR (an existing directory)\n", stderr);
    return 2;
  }
  try {
    for (const stereoprobe::fuzz::Seed& seed : stereoprobe::fuzz::seedCorpus()) {
      stereoprobe::samples::writeFile(std::string(argv[1]) + "/" + seed.name + ".bmp", seed.bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-fuzz-seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
