/*
 * Reads and writes files through raw descriptors, checking what was opened with fstat on the
 * descriptor itself, so the answer is about the very file being used and not whatever its path
 * names later. Failures come back as an empty or false result with a text in error, while below
 * only answers nullopt. It opens nothing, so a caller confines a path with it before reading or
 * writing.
 */
#include "engine/resources/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::files {

namespace fs = std::filesystem;

namespace {

// Reads errno as it stands, so it must follow the failed call directly.
std::string why(const char* what) {
  return std::string(what) + " (" + std::strerror(errno) + ")";
}

// Closes the descriptor on every way out, early returns included.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> readRegular(const fs::path& file, std::size_t maxBytes,
                                       std::string& error) {
  // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
  Descriptor d{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (d.fd < 0) {
    error = errno == ENOENT ? "missing" : why("cannot open");
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) {
    error = why("cannot read");
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return std::nullopt;
  }
  const auto tooLarge = [&](std::size_t size) {
    error = std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
            " such a file may have";
    return std::nullopt;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    return tooLarge(static_cast<std::size_t>(st.st_size));
  // The size can change after fstat: the bound holds for what is read, too.
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = why("cannot read");
      return std::nullopt;
    }
    if (n == 0) return text;
    // Checked before appending, so text never outgrows the bound: with a bound of 100 and 90 bytes
    // held, 10 more pass and 11 are refused.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes)
      return tooLarge(text.size() + static_cast<std::size_t>(n));
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool writeChecked(const fs::path& file, std::string_view bytes, std::string& error) {
  // O_NOFOLLOW refuses a symlink only as the last component of the path; folders above it may
  // still be links. O_TRUNC empties an existing file before the first byte is written.
  Descriptor d{::open(file.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644)};
  if (d.fd < 0) {
    error = why("cannot open");
    return false;
  }
  struct stat st {};
  if (::fstat(d.fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    error = "not a file that a picture can be written to";
    return false;
  }
  std::size_t done = 0;
  // write may take fewer bytes than it is given, so each round goes on from done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(d.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = why("cannot write");
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  const int fd = d.fd;
  // Taken from the guard before closing, so that its destructor does not close the same number
  // again.
  d.fd = -1;
  if (::close(fd) != 0) {
    error = why("cannot finish writing");
    return false;
  }
  return true;
}

std::optional<fs::path> below(const fs::path& folder, const fs::path& requested) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return std::nullopt;
  const fs::path wanted = requested.is_absolute() ? requested : root / requested;
  const fs::path resolved = fs::weakly_canonical(wanted, ec);
  if (ec) return std::nullopt;
  // Below the folder: the folder's every component comes first, and something follows.
  auto p = resolved.begin();
  // Compared by component, not as text: /data/pictures2 is not below /data/pictures. Any ".." was
  // resolved beforehand.
  for (const fs::path& part : root) {
    if (part.empty()) continue;  // the trailing "" of a folder written with a final slash
    if (p == resolved.end() || *p != part) return std::nullopt;
    ++p;
  }
  // The folder itself is refused, as nothing follows its components.
  if (p == resolved.end() || p->empty()) return std::nullopt;
  return resolved;
}

}  // namespace engine::files
