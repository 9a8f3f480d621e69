// The files the tool writes: output files through the library's one save
// routine, and symbol files edited under a lock, refused when they changed
// since they were read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rfsym::tool {

// The most the tool reads of a file at once, for show, check and sweep's
// reports and for an edit: 64 MiB, room for a million symbols or tables
// of a million rows.  The library reads its files as a stream and knows no
// such limit.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;
// The message for a file above kMaxReadBytes.
std::string tooLargeToRead(const std::string& path);
// Refused (ToolError) when path is a file larger than kMaxReadBytes: for a
// command that finds out before the library reads the file.
void requireReadableSize(const std::string& path);
// The whole of path; refused (ToolError) when it cannot be read or holds
// more than kMaxReadBytes, before reading when its size says so.
std::string readWholeFile(const std::string& path);

// Replaces path by bytes through the library's atomic save, which keeps an
// existing file's mode.  Refused (ToolError) when path is something other
// than a regular file or a link to one (a device, a FIFO, a directory), or
// a file that grants no write permission.
void saveFile(const std::string& path, std::string_view bytes);
// The checks of saveFile alone, for a command that finds out early.
void requireWritableTarget(const std::string& path);

// A symbol file held for a read-change-write: opened without blocking, a
// regular file, locked (flock) until the object goes, and read whole (no
// more than kMaxReadBytes).
class LockedFile {
 public:
  // Opens and locks path and reads it.  With create, a missing file is
  // made empty first, and removed again unless something is saved.
  // Throws ToolError.
  LockedFile(const std::string& path, bool create);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }
  // True when this object made the file.
  bool created() const { return created_; }
  // Replaces the file by bytes; refused, the file untouched, when it is no
  // longer what was read (another program wrote it meanwhile).
  void replace(std::string_view bytes);

 private:
  void openLocked(bool create);
  void release();
  bool stillTheOneRead() const;

  std::string path_;
  std::string bytes_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool created_ = false;
  bool saved_ = false;
};

}  // namespace rfsym::tool
