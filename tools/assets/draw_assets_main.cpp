// stereoprobe-draw-assets OUTDIR: writes the pictures of the main window as 24-bit
// BMP files into OUTDIR. Redraw the committed pictures with
//   build/bin/stereoprobe-draw-assets assets
#include "tools/assets/pictures.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: stereoprobe-draw-assets OUTDIR\n"
                 "writes sight.bmp, zoom_in.bmp, zoom_out.bmp, radius.bmp and icon.bmp\n";
    return 2;
  }
  try {
    const std::string outDir = argv[1];
    for (const auto& picture : stereoprobe::assets::drawAllPictures()) {
      const std::string path = outDir + "/" + picture.fileName;
      stereoprobe::samples::writeFile(path, stereoprobe::samples::encodeBmp(picture.image));
      std::cout << path << " (" << picture.image.width() << " x " << picture.image.height()
                << ")\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "stereoprobe-draw-assets: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
