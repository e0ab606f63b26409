#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/samples/bmp_writer.h"

namespace stereoprobe::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  std::string path(const std::string& name) const;
  // Writes bytes under name and gives the full path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string writeBmp(const std::string& name, const samples::Image& image,
                       const samples::BmpFields& fields = {}) const;

 private:
  std::filesystem::path m_root;
};

}  // namespace stereoprobe::testing
