// The files the tool reads and writes: output files through the library's
// one save routine, symbol files edited under the lock every save takes,
// refused when they changed since they were read, and scratch directories.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/textfile.h"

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

// A symbol file held for a read-change-write: the save lock of its file
// taken first (the lock every save of the file takes, the library's
// included), then the file read whole (no more than kMaxReadBytes); the
// lock stays until the object goes.
class LockedFile {
 public:
  // Locks path and reads it.  With create, a missing file reads as empty
  // and is made only by the save.  Throws ToolError.
  LockedFile(const std::string& path, bool create);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }
  // True when the file did not exist and the save makes it.
  bool created() const { return created_; }
  // Replaces the file by bytes under the lock; refused, the file untouched,
  // when it is no longer what was read (a program that takes no lock wrote
  // it meanwhile).
  void replace(std::string_view bytes);

 private:
  void read(bool create);
  bool stillTheOneRead() const;

  std::string path_;
  platform::SaveLock lock_;
  std::string bytes_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool created_ = false;
};

// The tool's scratch directories: made in the temporary directory, removed
// with everything in them when they go out of use, and also when the tool
// is stopped by SIGINT or SIGTERM.
class ScratchDir {
 public:
  // Throws ToolError when no directory can be made.
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int slot_ = -1;  // where the signal handler finds it
};

}  // namespace rfsym::tool
