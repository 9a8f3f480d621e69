#include "io/io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "session/session.h"

namespace rfsym::tool {

namespace {

// How long an edit waits for another save's lock on the file.
constexpr int kLockWaitMs = 60000;

std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

// The mode bits decide, for root too: a file nobody may write is not
// replaced, although root could.
bool grantsWrite(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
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

// The error of a save that failed, with the system's reason.
ToolError saveError(const std::string& path, const platform::SaveResult& r) {
  std::string reason = r.reason();
  std::string text = "cannot write " + quotedPath(path) + (reason.empty() ? "" : ": " + reason);
  if (r.status == platform::SaveStatus::kNotReplaced) text += " (its owner keeps it whole)";
  return ToolError(text);
}

}  // namespace

std::string tooLargeToRead(const std::string& path) {
  return "cannot read " + quotedPath(path) + ": larger than the " +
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
  if (fd < 0) throw ToolError("cannot read " + quotedPath(path) + ": " + std::strerror(errno));
  std::string bytes;
  bool read = readAll(fd, bytes);
  int error = errno;
  ::close(fd);
  if (!read && error == EFBIG) throw ToolError(tooLargeToRead(path));
  if (!read) throw ToolError("cannot read " + quotedPath(path) + ": " + std::strerror(error));
  return bytes;
}

void requireWritableTarget(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // a new file, or the save says why not
  if (!S_ISREG(st.st_mode))
    throw ToolError("cannot write " + quotedPath(path) + ": not a regular file");
  if (!grantsWrite(path, st))
    throw ToolError("cannot write " + quotedPath(path) + ": no write permission");
}

void saveFile(const std::string& path, std::string_view bytes) {
  requireWritableTarget(path);
  platform::SaveResult r = platform::writeFileAtomic(path, bytes);
  if (!r) throw saveError(path, r);
}

// ---- LockedFile ------------------------------------------------------------

// The lock comes first: what is read under it is what the save replaces,
// for no other save can come in between.
LockedFile::LockedFile(const std::string& path, bool create) : path_(path) {
  platform::SaveResult locked = lock_.take(path_, kLockWaitMs);
  if (!locked && locked.error == EWOULDBLOCK)
    throw ToolError(quotedPath(path_) + " is locked by another program; nothing was changed");
  if (!locked) throw ToolError("cannot lock " + quotedPath(path_) + ": " + locked.reason());
  read(create);
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens the file and reads it.  A missing file to be created reads as
// empty: nothing is made on disk until the save, so a tool stopped before
// leaves no file behind.
void LockedFile::read(bool create) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;  // a FIFO never blocks
  fd_ = ::open(path_.c_str(), flags);
  if (fd_ < 0 && errno == ENOENT && create) {
    if (danglingLink(path_))
      throw ToolError("cannot create " + quotedPath(path_) + ": a link to a missing file");
    created_ = true;
    bytes_.clear();
    return;
  }
  if (fd_ < 0) throw ToolError("cannot read " + quotedPath(path_) + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
    throw ToolError("cannot read " + quotedPath(path_) + ": not a regular file");
  device_ = st.st_dev;
  inode_ = st.st_ino;
  if (!readAll(fd_, bytes_))
    throw ToolError(errno == EFBIG ? tooLargeToRead(path_)
                                   : "cannot read " + quotedPath(path_) + ": " + std::strerror(errno));
}

// Another program that writes the file without the lock may still have
// changed it.
bool LockedFile::stillTheOneRead() const {
  struct stat now {};
  if (created_) return ::stat(path_.c_str(), &now) != 0 && errno == ENOENT;
  if (::stat(path_.c_str(), &now) != 0 || now.st_dev != device_ || now.st_ino != inode_)
    return false;
  std::string current;
  return readAll(fd_, current) && current == bytes_;
}

void LockedFile::replace(std::string_view bytes) {
  if (!stillTheOneRead())
    throw ToolError(quotedPath(path_) + " changed since it was read; nothing was saved");
  requireWritableTarget(path_);
  platform::SaveResult r = platform::writeFileLocked(lock_, bytes);
  if (!r) throw saveError(path_, r);
  bytes_.assign(bytes);
}

}  // namespace rfsym::tool
