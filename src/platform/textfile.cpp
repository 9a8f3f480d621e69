#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace rfsym::platform {

namespace {

constexpr char kEndOfFile = 26;
constexpr std::size_t kChunk = 65536;
constexpr int kTemporaryAttempts = 100;

// Appends [data, data+size) to out without its carriage returns.
void appendWithoutCR(std::string& out, const char* data, std::size_t size) {
  while (size > 0) {
    const void* cr = std::memchr(data, '\r', size);
    std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
    out.append(data, run);
    if (!cr) return;
    data += run + 1;
    size -= run + 1;
  }
}

// Writes all of data to fd, retrying short and interrupted writes.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a save replaces: a symbolic link leads to its target, so that
// the link itself survives the rename.  A dangling link is replaced.
std::string saveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target(real);
  std::free(real);
  return target;
}

// Creates a new file beside the target.  It is opened with mode 0666 so that
// the system applies the process's umask, as for any new file; O_EXCL never
// follows or reuses an existing name.
int createTemporary(const std::string& dir, std::string& temp) {
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temp = dir + "/.rfsym-save." + std::to_string(::getpid()) + "." +
           std::to_string(stamp) + "." + std::to_string(attempt);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes the directory entry of a rename to disk; best effort.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Fills the temporary file: the bytes, the old file's permission bits when
// there is one, everything on disk before the rename.
bool fillTemporary(int fd, std::string_view bytes, bool existed, mode_t mode) {
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  if (ok && existed) ok = ::fchmod(fd, mode) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

void textModeDecode(std::string_view bytes, std::string& text) {
  text.clear();
  text.reserve(bytes.size());
  std::size_t end = bytes.find(kEndOfFile);
  if (end == std::string_view::npos) end = bytes.size();
  appendWithoutCR(text, bytes.data(), end);
}

void textModeEncode(std::string_view text, std::string& bytes) {
  bytes.clear();
  bytes.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
}

bool readTextFile(const std::string& path, std::string& text) {
  text.clear();
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  std::vector<char> chunk(kChunk);
  std::size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) bytes.append(chunk.data(), n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  textModeDecode(bytes, text);
  return true;
}

// ---- Reading line by line ---------------------------------------------------

TextLineReader::TextLineReader(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_) buffer_.resize(kChunk);
}

TextLineReader::~TextLineReader() {
  if (file_) std::fclose(file_);
}

bool TextLineReader::refill() {
  if (!file_ || finished_) return false;
  pos_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return end_ > 0;
}

// Gathers bytes up to the next line feed; a byte 26 ends the whole text,
// and what stood before it on its line is still a line.
bool TextLineReader::next(std::string& line) {
  line.clear();
  if (finished_) return false;
  bool any = false;  // a byte of this line was read, dropped CRs aside
  for (;;) {
    if (pos_ == end_ && !refill()) {
      finished_ = true;
      return any;
    }
    const char* start = buffer_.data() + pos_;
    std::size_t avail = end_ - pos_;
    const void* lf = std::memchr(start, '\n', avail);
    std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
    const void* stop = std::memchr(start, kEndOfFile, len);
    if (stop) len = static_cast<std::size_t>(static_cast<const char*>(stop) - start);
    appendWithoutCR(line, start, len);
    any = any || !line.empty();
    if (stop) {
      finished_ = true;
      return any;
    }
    if (lf) {
      pos_ += len + 1;
      return true;
    }
    pos_ = end_;
  }
}

// ---- Saving -------------------------------------------------------------------

bool writeTextFileAtomic(const std::string& path, std::string_view text) {
  std::string bytes;
  textModeEncode(text, bytes);
  return writeFileAtomic(path, bytes);
}

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  const std::string target = saveTarget(path);
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return false;
  // A file its owner made read-only is not replaced behind their back, as
  // writing it in place would not be either.
  if (existed && ::access(target.c_str(), W_OK) != 0) return false;

  const std::string dir = directoryOf(target);
  std::string temp;
  int fd = createTemporary(dir, temp);
  if (fd < 0) return false;
  bool ok = fillTemporary(fd, bytes, existed, old.st_mode & 07777);
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncDirectory(dir);
  return true;
}

}  // namespace rfsym::platform
