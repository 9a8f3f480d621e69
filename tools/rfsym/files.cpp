#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/textfile.h"
#include "session.h"

namespace rfsym::tool {

namespace {

// How long an edit waits for another program's lock on the file, and how
// often a file replaced while the tool waited is opened again.
constexpr auto kLockWait = std::chrono::seconds(60);
constexpr auto kLockPoll = std::chrono::milliseconds(5);
constexpr int kOpenAttempts = 100;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The mode bits decide, for root too: a file nobody may write is not
// replaced, although root could.
bool grantsWrite(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

void waitForLock(int fd, const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR)
      throw ToolError("cannot lock " + quoted(path) + ": " + std::strerror(errno));
    if (std::chrono::steady_clock::now() > deadline)
      throw ToolError(quoted(path) + " is locked by another program; nothing was changed");
    std::this_thread::sleep_for(kLockPoll);
  }
}

bool danglingLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0;
}

// The whole file from its start, through the descriptor; false with errno
// EFBIG when it holds more than kMaxReadBytes.
bool readAll(int fd, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<unsigned long long>(st.st_size) > kMaxReadBytes) {
    errno = EFBIG;
    return false;
  }
  char chunk[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxReadBytes) {  // it grew meanwhile
      errno = EFBIG;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace

std::string tooLargeToRead(const std::string& path) {
  return "cannot read " + quoted(path) + ": larger than the " +
         std::to_string(kMaxReadBytes >> 20) + " MiB the tool reads of a file";
}

void requireReadableSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<unsigned long long>(st.st_size) > kMaxReadBytes)
    throw ToolError(tooLargeToRead(path));
}

std::string readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw ToolError("cannot read " + quoted(path) + ": " + std::strerror(errno));
  std::string bytes;
  bool read = readAll(fd, bytes);
  int error = errno;
  ::close(fd);
  if (!read && error == EFBIG) throw ToolError(tooLargeToRead(path));
  if (!read) throw ToolError("cannot read " + quoted(path) + ": " + std::strerror(error));
  return bytes;
}

void requireWritableTarget(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // a new file, or the save says why not
  if (!S_ISREG(st.st_mode))
    throw ToolError("cannot write " + quoted(path) + ": not a regular file");
  if (!grantsWrite(path, st))
    throw ToolError("cannot write " + quoted(path) + ": no write permission");
}

void saveFile(const std::string& path, std::string_view bytes) {
  requireWritableTarget(path);
  if (!platform::writeFileAtomic(path, bytes)) throw ToolError("cannot write " + quoted(path));
}

// ---- LockedFile ------------------------------------------------------------

LockedFile::LockedFile(const std::string& path, bool create) : path_(path) {
  openLocked(create);
  if (!readAll(fd_, bytes_)) {
    std::string why = errno == EFBIG ? tooLargeToRead(path_) : "cannot read " + quoted(path_) + ": " + std::strerror(errno);
    release();
    throw ToolError(why);
  }
}

LockedFile::~LockedFile() { release(); }

// A file this object made and never saved goes again; the lock goes with
// the descriptor.
void LockedFile::release() {
  if (fd_ < 0) return;
  struct stat st {};
  bool ours = ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  if (created_ && !saved_ && ours && st.st_size == 0) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

// Opens the file and locks it; a file replaced while the lock was awaited
// (another edit renamed its new version over it) is opened again.
void LockedFile::openLocked(bool create) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;  // a FIFO never blocks
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = ::open(path_.c_str(), flags);
    created_ = false;
    if (fd < 0 && errno == ENOENT && create) {
      fd = ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST && danglingLink(path_))
        throw ToolError("cannot create " + quoted(path_) + ": a link to a missing file");
      if (fd < 0 && errno == EEXIST) continue;  // made by another program meanwhile
      created_ = fd >= 0;
    }
    if (fd < 0) throw ToolError("cannot read " + quoted(path_) + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw ToolError("cannot read " + quoted(path_) + ": not a regular file");
    }
    try {
      waitForLock(fd, path_);
    } catch (...) {
      ::close(fd);
      throw;
    }
    struct stat now {};
    if (::stat(path_.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      fd_ = fd;
      device_ = st.st_dev;
      inode_ = st.st_ino;
      return;
    }
    ::close(fd);
  }
  throw ToolError(quoted(path_) + " keeps changing; nothing was changed");
}

bool LockedFile::stillTheOneRead() const {
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0 || now.st_dev != device_ || now.st_ino != inode_)
    return false;
  std::string current;
  return readAll(fd_, current) && current == bytes_;
}

void LockedFile::replace(std::string_view bytes) {
  if (!stillTheOneRead())
    throw ToolError(quoted(path_) + " changed since it was read; nothing was saved");
  saveFile(path_, bytes);
  saved_ = true;
  bytes_.assign(bytes);
}

}  // namespace rfsym::tool
