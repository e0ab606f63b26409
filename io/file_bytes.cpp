#include "io/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/page_memory.h"

namespace stereoprobe::io {

namespace {

constexpr size_t kChunkBytes = size_t{1} << 20;  // read step when the size is not known ahead

FileBytes failed(LoadStatus status, LoadCause cause, int32_t detail, std::string reason) {
  FileBytes file;
  file.failure = {status, 0, 0, std::move(reason), cause, detail};
  return file;
}

FileBytes systemFailure(const char* verb, const std::string& path, int error) {
  return failed(LoadStatus::Unreadable, systemCause(error), error,
                std::string(verb) + " " + path + ": " + std::strerror(error));
}

FileBytes tooLong(const std::string& path) {
  return failed(LoadStatus::Unsupported, LoadCause::FileTooLarge,
                static_cast<int32_t>(kMaxFileBytes >> 20),
                "cannot read " + path + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
                    " MiB, more than any frame of at most 2048 x 1536 needs");
}

// Closes the descriptor on every way out of readFileBytes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_descriptor >= 0) close(m_descriptor);
  }
  int get() const { return m_descriptor; }

 private:
  int m_descriptor;
};

}  // namespace

FileBytes readFileBytes(const std::string& path) {
  // Non-blocking, so that a named pipe or a terminal chosen by mistake cannot hang the caller:
  // opening a pipe without a writer would wait for one, and reading one without data would wait
  // for data. Regular files ignore the flag.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return systemFailure("cannot open", path, errno);
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return systemFailure("cannot read", path, errno);
  if (S_ISDIR(status.st_mode)) return systemFailure("cannot read", path, EISDIR);
  if (S_ISREG(status.st_mode) && status.st_size > kMaxFileBytes) return tooLong(path);

  FileBytes result;
  std::vector<uint8_t>& bytes = result.bytes;
  // A regular file is read in one call when it can be; a device or a pipe in steps, up to the
  // cap (one byte over it proves the file too long). Its pages are mapped before the read writes
  // them (see page_memory.h).
  const size_t first = S_ISREG(status.st_mode) ? size_t(status.st_size) + 1 : kChunkBytes;
  reserveOnPages(bytes, first);
  bytes.resize(first);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (int64_t(got) > kMaxFileBytes) return tooLong(path);
      bytes.resize(std::min(got * 2, size_t(kMaxFileBytes) + 1));
    }
    const ssize_t step = read(file.get(), bytes.data() + got, bytes.size() - got);
    if (step > 0) {
      got += size_t(step);
    } else if (step == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      break;  // the end, or a pipe with no data: it reads as what arrived so far
    } else if (errno != EINTR) {
      return systemFailure("cannot read", path, errno);
    }
  }
  if (int64_t(got) > kMaxFileBytes) return tooLong(path);
  bytes.resize(got);
  result.failure = {LoadStatus::Accepted, 0, 0, {}, LoadCause::None, 0};
  return result;
}

}  // namespace stereoprobe::io
