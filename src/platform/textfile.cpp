#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace rfsym::platform {

namespace {

constexpr char kEndOfFile = 26;
constexpr std::size_t kChunk = 65536;
constexpr int kMaxLinkHops = 40;  // as the system's own limit on a path

// A descriptor closed on every way out of the scope that owns it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool close() {  // false when the last write-back failed
    int fd = release();
    return fd < 0 || ::close(fd) == 0;
  }
  void reset(int fd = -1) {
    close();
    fd_ = fd;
  }

 private:
  int fd_;
};

// Hands [data, data+size) to sink without its carriage returns; the number
// of bytes it handed on.
std::size_t addWithoutCR(LineSink& sink, const char* data, std::size_t size) {
  std::size_t added = 0;
  while (size > 0) {
    const void* cr = std::memchr(data, '\r', size);
    std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
    if (run) sink.add(std::string_view(data, run));
    added += run;
    if (!cr) return added;
    data += run + 1;
    size -= run + 1;
  }
  return added;
}

class AppendSink final : public LineSink {
 public:
  explicit AppendSink(std::string& out) : out_(out) {}
  void add(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

// Opens path for reading.  O_NONBLOCK keeps a FIFO without a writer from
// holding the caller; anything but a regular file is refused (EINVAL).
int openForReading(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  return fd.release();
}

// One read, retried when interrupted: the bytes read, 0 at the end, -1 on
// an error.
ssize_t readSome(int fd, char* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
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

}  // namespace

void textModeDecode(std::string_view bytes, std::string& text) {
  text.clear();
  text.reserve(bytes.size());
  std::size_t end = bytes.find(kEndOfFile);
  if (end == std::string_view::npos) end = bytes.size();
  AppendSink sink(text);
  addWithoutCR(sink, bytes.data(), end);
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
  Descriptor fd(openForReading(path));
  if (fd.get() < 0) return false;
  std::string bytes;
  std::vector<char> chunk(kChunk);
  ssize_t n;
  while ((n = readSome(fd.get(), chunk.data(), chunk.size())) > 0)
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  if (n < 0) return false;
  textModeDecode(bytes, text);
  return true;
}

// ---- Reading line by line ---------------------------------------------------

TextLineReader::TextLineReader(const std::string& path) {
  Descriptor fd(openForReading(path));
  if (fd.get() < 0) {
    // A name that leads nowhere is a missing file; any other refusal
    // (no permission, no regular file) is a file that cannot be read.
    missing_ = errno == ENOENT || errno == ENOTDIR;
    failed_ = !missing_;
    return;
  }
  buffer_.resize(kChunk);
  fd_ = fd.release();
}

TextLineReader::~TextLineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextLineReader::refill() {
  if (fd_ < 0 || finished_) return false;
  pos_ = 0;
  end_ = 0;
  ssize_t n = readSome(fd_, buffer_.data(), buffer_.size());
  if (n < 0) failed_ = true;  // not the end of the file: the caller must know
  if (n > 0) end_ = static_cast<std::size_t>(n);
  return n > 0;
}

bool TextLineReader::next(std::string& line) {
  line.clear();
  AppendSink sink(line);
  return next(sink);
}

// Gathers bytes up to the next line feed; a byte 26 ends the whole text,
// and what stood before it on its line is still a line.
bool TextLineReader::next(LineSink& sink) {
  if (finished_) return false;
  bool any = false;  // a byte of this line was read, dropped CRs aside
  for (;;) {
    if (pos_ == end_ && !refill()) {
      finished_ = true;
      return any && !failed_;
    }
    const char* start = buffer_.data() + pos_;
    std::size_t avail = end_ - pos_;
    const void* lf = std::memchr(start, '\n', avail);
    std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
    const void* stop = std::memchr(start, kEndOfFile, len);
    if (stop) len = static_cast<std::size_t>(static_cast<const char*>(stop) - start);
    if (addWithoutCR(sink, start, len) > 0) any = true;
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

namespace {

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save writes: links are followed to their end, a dangling one
// to the name it points at, so the save creates the file the link expects.
bool resolveTarget(const std::string& path, std::string& target) {
  std::string p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return true;  // a missing name is a new file; its directory decides
    }
    std::vector<char> link(static_cast<std::size_t>(st.st_size) + 2);
    ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return false;  // changed meanwhile
    std::string to(link.data(), static_cast<std::size_t>(n));
    p = to[0] == '/' ? to : directoryOf(p) + "/" + to;
  }
  return false;
}

// What the process may replace: a regular file with a write permission bit
// (root included, who could write any) that the process may write.
bool mayReplace(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// name still names the file open at fd.
bool stillNames(int fd, const std::string& name) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::lstat(name.c_str(), &b) == 0 && sameFile(a, b);
}

// The mode a new file gets: 0666 under the process's umask, read without
// changing it where the system tells it.
mode_t newFileMode() {
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return 0666 & ~static_cast<mode_t>(mask);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// A save that was killed leaves its temporary file under its leftover name;
// the next save of the target by the same user removes it.  A live save holds a lock on it, so
// that no other save takes it for a stale one.
void removeLeftover(const std::string& name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  Descriptor fd(::open(name.c_str(), O_RDONLY | flags));
  if (fd.get() < 0 && errno == EACCES) fd.reset(::open(name.c_str(), O_WRONLY | flags));  // a mode like 0200
  if (fd.get() < 0) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNames(fd.get(), name)) ::unlink(name.c_str());
}

// Gives the unnamed file open at fd the name; false when it cannot.
bool linkUnnamed(int fd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The temporary file of one save: unnamed until it is complete where the
// system allows, else under the leftover name from the start.
struct Temporary {
  Descriptor fd;
  std::string name;  // the leftover name
  bool named = false;

  bool create(const std::string& dir, bool unnamed) {
    if (unnamed && ::access("/proc/self/fd", X_OK) == 0) {
      fd.reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
      if (fd.get() >= 0) return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    }
    Descriptor made(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.get() < 0) return false;  // EEXIST: another save of the target runs
    named = true;
    fd.reset(made.release());
    // Locked before another save could take it for a leftover, and still
    // ours once locked.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNames(fd.get(), name);
  }
  bool giveName() {
    if (!named) named = linkUnnamed(fd.get(), name);
    return named;
  }
  bool discard() {  // false, for the failure that calls it
    if (named) ::unlink(name.c_str());
    named = false;
    return false;
  }
};

// Flushes the directory entry of a rename to disk; best effort.
void syncDirectory(const std::string& dir) {
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Rewrites the file at target with bytes, keeping the file itself (owner,
// group, mode, links); old is what the file was when the save began.
bool rewriteInPlace(const std::string& target, const struct stat& old, std::string_view bytes) {
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now {};
  if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0 || !sameFile(now, old)) return false;
  bool ok = writeAll(fd.get(), bytes.data(), bytes.size()) &&
            ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
  return fd.close() && ok;
}

// Where the replacement cannot take the old owner: the copy, still readable
// by the saver only, is synced and named first, so the new content is safe
// while the file is rewritten; it stays when the rewrite fails.
bool rewriteWithCopy(Temporary& temp, const std::string& target, const struct stat& old,
                     std::string_view bytes) {
  if (::fsync(temp.fd.get()) != 0 || !temp.giveName()) return temp.discard();
  if (!rewriteInPlace(target, old, bytes)) return false;
  temp.discard();
  return true;
}

// The replacement takes the old file's owner and group; false when the
// process may not give them.
bool takeOwner(int fd, const struct stat& old) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return false;
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return true;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// A 64-bit FNV-1a of text: the leftover name stays short whatever the
// target's name.
std::uint64_t nameHash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

namespace detail {

std::string leftoverName(const std::string& target) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nameHash(baseOf(target))));
  // The saver's user id is part of the name: a leftover is then always one
  // the next save of the same user may open, lock and remove, and another
  // user's leftover in a shared directory stands in nobody's way.
  return directoryOf(target) + "/.rfsym-save." + std::to_string(::geteuid()) + "." + hex;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, bool unnamed) {
  std::string target;
  if (path.empty() || !resolveTarget(path, target)) return false;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !mayReplace(target, old)) return false;

  const std::string dir = directoryOf(target);
  Temporary temp;
  temp.name = leftoverName(target);
  removeLeftover(temp.name);
  if (!temp.create(dir, unnamed)) return false;
  // The content first, the old file's owner and mode only once it is
  // complete (a change of owner clears set-id bits, so the mode comes after).
  if (!writeAll(temp.fd.get(), bytes.data(), bytes.size())) return temp.discard();
  if (existed && !takeOwner(temp.fd.get(), old)) return rewriteWithCopy(temp, target, old, bytes);
  bool ok = ::fchmod(temp.fd.get(), existed ? old.st_mode & 07777 : newFileMode()) == 0 &&
            ::fsync(temp.fd.get()) == 0;
  if (ok && !existed && !temp.named) {
    ok = linkUnnamed(temp.fd.get(), target);  // a new file appears whole, under no other name
  } else if (ok) {
    ok = temp.giveName() && ::rename(temp.name.c_str(), target.c_str()) == 0;
    temp.named = !ok;  // renamed: the name is the target's now
  }
  temp.discard();
  if (ok) syncDirectory(dir);
  return ok;
}

}  // namespace detail

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  return detail::writeFileAtomic(path, bytes, true);
}

bool writeTextFileAtomic(const std::string& path, std::string_view text) {
  std::string bytes;
  textModeEncode(text, bytes);
  return writeFileAtomic(path, bytes);
}

}  // namespace rfsym::platform
