#include "platform/textfile.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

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

constexpr int kNameAttempts = 64;     // random names tried before giving up
constexpr int kReplaceAttempts = 8;   // a new file made by another saver meanwhile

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

SaveResult failure(int error, const char* why = nullptr) {
  SaveResult r;
  r.status = SaveStatus::kFailed;
  r.error = error;
  r.why = why;
  return r;
}

SaveResult saved() {
  SaveResult r;
  r.status = SaveStatus::kSaved;
  return r;
}

// The rule the system applies where it protects links: a link in a sticky
// world-writable directory is followed only when it belongs to the one who
// follows it or to the directory's owner.  Anyone may plant a link there.
bool mayFollow(const std::string& link, const struct stat& linkStat) {
  struct stat dir {};
  if (::stat(directoryOf(link).c_str(), &dir) != 0) return false;
  if ((dir.st_mode & S_ISVTX) == 0 || (dir.st_mode & S_IWOTH) == 0) return true;
  return linkStat.st_uid == ::geteuid() || linkStat.st_uid == dir.st_uid;
}

// The file a save writes: links are followed to their end, a dangling one
// to the name it points at, so the save creates the file the link expects.
SaveResult resolveTarget(const std::string& path, std::string& target) {
  std::string p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return saved();  // a missing name is a new file; its directory decides
    }
    if (!mayFollow(p, st))
      return failure(EACCES, "a link another user made in a shared directory is not followed");
    std::vector<char> link(static_cast<std::size_t>(st.st_size) + 2);
    ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return failure(errno ? errno : EAGAIN);
    std::string to(link.data(), static_cast<std::size_t>(n));
    p = to[0] == '/' ? to : directoryOf(p) + "/" + to;
  }
  return failure(ELOOP);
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

// A 64-bit FNV-1a of text: hidden names stay short whatever the target's
// name.
std::uint64_t nameHash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex64(std::uint64_t v) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return hex;
}

// 64 bits from the system's random source: no other user can guess the
// name they make.
std::string randomPart() {
  std::uint64_t v = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&v);
  std::size_t got = 0;
  while (got < sizeof v) {
    ssize_t n = ::getrandom(bytes + got, sizeof v - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof v) {  // no random source: still a name of this process and moment
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    v ^= nameHash(std::to_string(::getpid()) + ":" + std::to_string(t.tv_nsec) + ":" +
                  std::to_string(t.tv_sec));
  }
  return hex64(v);
}

// A save that was killed leaves its temporary file under a hidden name
// that starts with the target's prefix; the next save of the target by the
// same user removes it.  A live save holds a lock on its file, so that no
// other save takes it for a stale one, and another user's files are never
// touched.
void removeLeftovers(const std::string& target) {
  const std::string dir = directoryOf(target);
  const std::string prefix = baseOf(detail::leftoverPrefix(target));
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) stale.push_back(e->d_name);
  ::closedir(d);
  for (const std::string& base : stale) {
    std::string name = dir + "/" + base;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Descriptor fd(::open(name.c_str(), O_RDONLY | flags));
    if (fd.get() < 0 && errno == EACCES) fd.reset(::open(name.c_str(), O_WRONLY | flags));
    if (fd.get() < 0) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNames(fd.get(), name)) ::unlink(name.c_str());
  }
}

// Gives the unnamed file open at fd the name; false (errno set) when it
// cannot.
bool linkUnnamed(int fd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The temporary file of one save: unnamed until it is complete where the
// system allows, else under a random hidden name from the start.  A name
// someone else holds is never waited for: another one is drawn.
struct Temporary {
  Descriptor fd;
  std::string prefix;  // of its hidden names
  std::string name;    // its hidden name once it has one
  bool named = false;

  int create(const std::string& dir, bool unnamed) {  // 0, or the errno
    if (unnamed && ::access("/proc/self/fd", X_OK) == 0) {
      fd.reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
      if (fd.get() >= 0) return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = prefix + randomPart();
      Descriptor made(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (made.get() < 0 && errno == EEXIST) continue;
      if (made.get() < 0) return errno;
      // Locked at once, so that no save of this user takes it for a
      // leftover; one that did so before the lock came is let go.
      if (::flock(made.get(), LOCK_EX | LOCK_NB) != 0) return errno;
      if (!stillNames(made.get(), candidate)) continue;
      name = candidate;
      named = true;
      fd.reset(made.release());
      return 0;
    }
    return EEXIST;
  }
  int giveName() {  // 0, or the errno
    for (int attempt = 0; !named && attempt < kNameAttempts; ++attempt) {
      std::string candidate = prefix + randomPart();
      if (linkUnnamed(fd.get(), candidate)) {
        name = candidate;
        named = true;
      } else if (errno != EEXIST) {
        return errno;
      }
    }
    return named ? 0 : EEXIST;
  }
  void discard() {
    if (named) ::unlink(name.c_str());
    named = false;
  }
};

// Flushes the directory entry of a rename to disk; best effort.
void syncDirectory(const std::string& dir) {
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// The replacement takes the old file's owner and group; false when the
// process may not give them.
bool takeOwner(int fd, const struct stat& old) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return false;
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return true;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// What of the old file's access a replacement takes over besides its owner:
// the permission bits as the owner set them, the access control list and
// the extended attributes.  Where a file has an access control list, the
// group bits of its mode hold the list's mask, not the owning group's
// rights: the mode is taken from the list instead, so that a replacement
// that cannot take the list grants no more than the owner gave.
class Access {
 public:
  explicit Access(const std::string& file, const struct stat& st) : mode_(st.st_mode & 07777) {
    acl_ = ::acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
    if (acl_ && ::acl_equiv_mode(acl_, nullptr) == 1) {  // entries beyond the mode
      acl_entry_t entry;
      for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl_, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t perms;
        if (::acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ) continue;
        if (::acl_get_permset(entry, &perms) != 0) continue;
        mode_t group = 0;
        if (::acl_get_perm(perms, ACL_READ) == 1) group |= 040;
        if (::acl_get_perm(perms, ACL_WRITE) == 1) group |= 020;
        if (::acl_get_perm(perms, ACL_EXECUTE) == 1) group |= 010;
        mode_ = (mode_ & ~mode_t{070}) | group;
      }
      extended_ = true;
    }
    readAttributes(file);
  }
  ~Access() {
    if (acl_) ::acl_free(acl_);
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  mode_t mode() const { return mode_; }

  // Puts the list and the attributes on the file open at fd, whose mode is
  // mode() already; best effort: what cannot be set is left out.
  void applyTo(int fd) const {
    for (const auto& [name, value] : attributes_)
      ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    if (extended_) ::acl_set_fd(fd, acl_);
  }

 private:
  void readAttributes(const std::string& file) {
    ssize_t size = ::llistxattr(file.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::llistxattr(file.c_str(), names.data(), names.size());
    for (ssize_t at = 0; size > 0 && at < size;) {
      std::string name(names.data() + at);
      at += static_cast<ssize_t>(name.size()) + 1;
      if (name.rfind("system.posix_acl_", 0) == 0) continue;  // the list, set as a list
      ssize_t length = ::lgetxattr(file.c_str(), name.c_str(), nullptr, 0);
      if (length < 0) continue;
      std::string value(static_cast<std::size_t>(length), '\0');
      length = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
      if (length < 0) continue;
      value.resize(static_cast<std::size_t>(length));
      attributes_.emplace_back(std::move(name), std::move(value));
    }
  }

  mode_t mode_;
  acl_t acl_ = nullptr;
  bool extended_ = false;
  std::vector<std::pair<std::string, std::string>> attributes_;
};

// What the process may replace: a regular file with a write permission bit
// (root included, who could write any) that the process may write.
SaveResult mayReplace(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return failure(EINVAL, "not a regular file");
  if ((st.st_mode & 0222) == 0) return failure(EACCES, "no write permission");
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
  return saved();
}

// One attempt at replacing target; retry is set when a new file appeared
// under the name meanwhile.
SaveResult replaceOnce(const std::string& target, std::string_view bytes, bool unnamed, bool& retry) {
  retry = false;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (!existed && errno != ENOENT) return failure(errno);
  if (existed) {
    SaveResult allowed = mayReplace(target, old);
    if (!allowed) return allowed;
  }
  const std::string dir = directoryOf(target);
  Temporary temp;
  temp.prefix = detail::leftoverPrefix(target);
  removeLeftovers(target);
  if (int error = temp.create(dir, unnamed)) {
    temp.discard();
    return failure(error);
  }
  auto fail = [&temp](int error) {
    temp.discard();
    return failure(error);
  };
  // The content first, the old file's owner and mode only once it is
  // complete (a change of owner clears set-id bits, so the mode comes after).
  if (!writeAll(temp.fd.get(), bytes.data(), bytes.size())) return fail(errno);
  if (existed && !takeOwner(temp.fd.get(), old)) {
    temp.discard();
    SaveResult refused;
    refused.status = SaveStatus::kNotReplaced;
    refused.error = EPERM;
    refused.why = "a new file can not take the file's owner and group; it was left as it was";
    return refused;
  }
  if (existed) {
    Access access(target, old);
    if (::fchmod(temp.fd.get(), access.mode()) != 0) return fail(errno);
    access.applyTo(temp.fd.get());
  } else if (::fchmod(temp.fd.get(), newFileMode()) != 0) {
    return fail(errno);
  }
  if (::fsync(temp.fd.get()) != 0) return fail(errno);
  if (!existed && !temp.named) {
    // A new file appears whole, under no other name; one that another save
    // made meanwhile is replaced as any existing file.
    if (linkUnnamed(temp.fd.get(), target)) {
      syncDirectory(dir);
      return saved();
    }
    retry = errno == EEXIST;
    return fail(errno);
  }
  if (int error = temp.giveName()) return fail(error);
  if (::rename(temp.name.c_str(), target.c_str()) != 0) return fail(errno);
  temp.named = false;  // the name is the target's now
  syncDirectory(dir);
  return saved();
}

SaveResult replaceTarget(const std::string& target, std::string_view bytes, bool unnamed) {
  SaveResult result;
  bool retry = true;
  for (int attempt = 0; retry && attempt < kReplaceAttempts; ++attempt)
    result = replaceOnce(target, bytes, unnamed, retry);
  return result;
}

// The owners whose lock file a save trusts: itself, root, the directory's
// owner, and the target's owner.  A file anyone else made under the lock's
// name could be held by them forever.
bool trustedLockOwner(uid_t owner, const std::string& target) {
  if (owner == ::geteuid() || owner == 0) return true;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && st.st_uid == owner) return true;
  return ::stat(directoryOf(target).c_str(), &st) == 0 && st.st_uid == owner;
}

// Who may open a lock file: those who may write the target, and no one who
// may only read it.  It belongs to the target's owner and group where the
// process may give them (root), so that a lock file a killed save of root
// left stands in no way of the owner's next save.
void restrictLockFile(int fd, const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    ::fchmod(fd, (newFileMode() & 0222) | 0200);
    return;
  }
  struct stat mine {};
  if (::fstat(fd, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
      ::fchown(fd, st.st_uid, st.st_gid) != 0 && mine.st_gid != st.st_gid)
    ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  ::fchmod(fd, (st.st_mode & 0222) | 0200);
}

}  // namespace

std::string SaveResult::reason() const {
  if (why) return why;
  if (error) return std::strerror(error);
  return {};
}

SaveResult SaveLock::take(const std::string& path, int waitMs) {
  release();
  if (path.empty()) return failure(ENOENT);
  SaveResult resolved = resolveTarget(path, target_);
  if (!resolved) return resolved;
  name_ = detail::lockName(target_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::open(name_.c_str(), flags | O_CREAT | O_EXCL, 0200));
    const bool made = fd.get() >= 0;
    if (!made && errno == EEXIST) {
      fd.reset(::open(name_.c_str(), flags));
      if (fd.get() < 0 && errno == ENOENT) continue;  // removed by the holder meanwhile
      if (fd.get() >= 0 && detail::afterLockFileOpened) detail::afterLockFileOpened();
    }
    struct stat st {};
    const bool looked = fd.get() >= 0 && ::fstat(fd.get(), &st) == 0;
    // A file without a name was the lock until its holder removed it,
    // after the open: the next one is taken, as when it went before.
    if (looked && st.st_nlink == 0) continue;
    // No lock file to be had (a read-only directory, or something planted
    // under the name: a link, a FIFO, another user's file, a second name
    // of some other file): the save goes ahead unlocked.
    if (!looked || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != 0) return saved();
    if (!trustedLockOwner(st.st_uid, target_)) {
      // Left by a save of another user that was killed, or planted: where
      // no one holds it and the directory lets it go, it makes room for a
      // lock of this save's own; else the save goes ahead unlocked.
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNames(fd.get(), name_) &&
          ::unlink(name_.c_str()) == 0)
        continue;
      return saved();
    }
    if (made) restrictLockFile(fd.get(), target_);
    // Waits in steps that grow from 0.1 to 5 ms: a short save ahead is
    // followed at once, a long one costs few wake-ups.
    auto pause = std::chrono::microseconds(100);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return saved();  // no locks here
      if (std::chrono::steady_clock::now() >= deadline)
        return failure(EWOULDBLOCK, "another save of the file holds its lock");
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    // The holder before removed the name on its way out: take the new one.
    if (stillNames(fd.get(), name_)) {
      fd_ = fd.release();
      taken_ = true;
      return saved();
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return failure(EWOULDBLOCK, "another save of the file holds its lock");
  }
}

// The name goes first, while the lock is still held, so that a save that
// waited on this file sees it is no longer the lock and opens the new one.
void SaveLock::release() {
  if (fd_ >= 0) {
    if (stillNames(fd_, name_)) ::unlink(name_.c_str());
    ::close(fd_);
  }
  fd_ = -1;
  taken_ = false;
}

namespace detail {

std::string leftoverPrefix(const std::string& target) {
  return directoryOf(target) + "/.rfsym-save." + hex64(nameHash(baseOf(target))) + ".";
}

std::string lockName(const std::string& target) {
  return directoryOf(target) + "/.rfsym-lock." + hex64(nameHash(baseOf(target)));
}

void (*afterLockFileOpened)() = nullptr;

SaveResult writeFileAtomic(const std::string& path, std::string_view bytes, bool unnamed) {
  SaveLock lock;
  SaveResult taken = lock.take(path, kSaveLockWaitMs);
  if (!taken) return taken;
  return replaceTarget(lock.target(), bytes, unnamed);
}

}  // namespace detail

SaveResult writeFileAtomic(const std::string& path, std::string_view bytes) {
  return detail::writeFileAtomic(path, bytes, true);
}

SaveResult writeFileLocked(const SaveLock& lock, std::string_view bytes) {
  if (lock.target().empty()) return failure(ENOENT);
  return replaceTarget(lock.target(), bytes, true);
}

SaveResult writeTextFileAtomic(const std::string& path, std::string_view text) {
  std::string bytes;
  textModeEncode(text, bytes);
  return writeFileAtomic(path, bytes);
}

}  // namespace rfsym::platform
