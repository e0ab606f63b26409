/*
 * Creates a uniquely named folder for a test, writes files into it on request and deletes it on
 * destruction.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <unistd.h>

namespace stereoprobe::testing {

TempDir::TempDir() {
  // The process id separates test programs running at once, the counter separates folders within
  // one.
  static std::atomic<int> counter{0};
  m_root = std::filesystem::temp_directory_path() /
           ("stereoprobe-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(m_root);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, as a destructor needs.
  std::error_code ignored;
  std::filesystem::remove_all(m_root, ignored);
}

// Joins the names and creates nothing.
std::string TempDir::path(const std::string& name) const { return (m_root / name).string(); }

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string full = path(name);
  samples::writeFile(full, bytes);
  return full;
}

std::string TempDir::writeBmp(const std::string& name, const samples::Image& image,
                              const samples::BmpFields& fields) const {
  return write(name, samples::encodeBmp(image, fields));
}

}  // namespace stereoprobe::testing
