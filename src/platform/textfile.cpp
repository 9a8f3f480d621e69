#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rfsym::platform {

namespace {

constexpr char kEndOfFile = 26;

// Writes all of data to fd, retrying short writes.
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

// Flushes the directory entry of a rename to disk; best effort.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void textModeDecode(std::string_view bytes, std::string& text) {
  text.clear();
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (c == kEndOfFile) break;
    if (c != '\r') text.push_back(c);
  }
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
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  textModeDecode(bytes, text);
  return true;
}

bool writeTextFileAtomic(const std::string& path, std::string_view text) {
  if (path.empty()) return false;
  std::string bytes;
  textModeEncode(text, bytes);

  mode_t mode = 0666;  // a new file gets the usual mode less the umask
  struct stat old {};
  bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) return false;
    mode = old.st_mode & 07777;
  }

  std::string dir = directoryOf(path);
  std::string temp = dir + "/.rfsym-save.XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (ok) {
    if (existed) {
      ok = ::fchmod(fd, mode) == 0;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      ok = ::fchmod(fd, mode & ~mask) == 0;
    }
  }
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncDirectory(dir);
  return true;
}

}  // namespace rfsym::platform
