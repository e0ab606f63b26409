#pragma once

#include <vector>

#include "fuzz/seed_corpus.h"

namespace stereoprobe::fuzz {

// The decoder's seed corpus: one small file of every picture form the I/O layer reads (each
// PNG, TIFF and BMP variety, JPEG with and without an orientation tag, WebP, PPM/PGM/PBM, GIF)
// and a few it must refuse (cut off, a size bomb, empty), so the fuzzer starts inside every
// reader Qt has. `accepted` is the verdict each must get.
std::vector<Seed> decoderSeedCorpus();

}  // namespace stereoprobe::fuzz
