// Text-mode files, the form of symbol and frequency files on disk: a line
// feed reaches the disk as CR LF; on reading every CR is dropped wherever it
// stands and a byte 26 (Ctrl-Z) ends the file.  Only regular files are
// read, and opening one never waits (a FIFO or a device is refused).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::platform {

// Reads the whole file in text mode into text.  False when it cannot be
// opened or read, or is no regular file.
bool readTextFile(const std::string& path, std::string& text);

// Converts raw bytes to what a text-mode read gives: CR dropped, the text
// ends at the first byte 26.
void textModeDecode(std::string_view bytes, std::string& text);

// Converts text to the bytes a text-mode write puts on disk: LF -> CR LF.
void textModeEncode(std::string_view text, std::string& bytes);

// Takes a line in pieces, so that a reader of long lines keeps only what it
// can use.  The pieces of one line hold no line feed and no carriage return.
class LineSink {
 public:
  virtual void add(std::string_view piece) = 0;

 protected:
  ~LineSink() = default;
};

// Reads a file in text mode one line at a time, whatever a line's length;
// what a line costs is what its sink keeps.
class TextLineReader {
 public:
  explicit TextLineReader(const std::string& path);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Not opened because no file has the name (an empty name included).
  bool missing() const { return missing_; }
  // The file exists but could not be opened or read to its end: what was
  // read is not the file.
  bool failed() const { return failed_; }

  // The next line, without its line feed.  A last line that no line feed
  // ends is a line like the others.  False once the text has ended (end of
  // file, byte 26 or a read error, which failed() tells apart).
  bool next(LineSink& sink);
  bool next(std::string& line);

 private:
  bool refill();

  int fd_ = -1;
  bool missing_ = false;
  bool failed_ = false;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
};

// How a save ended.
enum class SaveStatus {
  kSaved,
  kFailed,       // nothing was replaced; the old file is as it was
  kNotReplaced,  // refused: a replacement could not keep the file's owner
                 // and group, so the owner keeps the file whole
};

struct SaveResult {
  SaveStatus status = SaveStatus::kFailed;
  int error = 0;                // the system's errno of the failure; 0 when none
  const char* why = nullptr;    // the reason in words where errno says too little

  explicit operator bool() const { return status == SaveStatus::kSaved; }
  // The reason of a failure for a person: why, else strerror(error), else
  // empty.
  std::string reason() const;
};

// The lock every save of one file takes: a lock file beside the file a save
// of the path writes, that only those who may write the file can open, so
// that a reader can never hold it.  It is removed when the lock goes.  A
// lock file another user planted under its name is not used: the save then
// goes ahead without it rather than fail.
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock() { release(); }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Finds the file a save of path writes (links followed as a save follows
  // them) and takes its lock, waiting up to waitMs for another save.
  SaveResult take(const std::string& path, int waitMs);
  void release();

  // The file a save under this lock writes.
  const std::string& target() const { return target_; }
  bool held() const { return taken_; }

 private:
  std::string target_;
  std::string name_;
  int fd_ = -1;
  bool taken_ = false;
};

// How long a save waits for another save of the same file.
constexpr int kSaveLockWaitMs = 60000;

// Replaces the file at path by bytes, exactly as given, without ever
// exposing or losing the old file:
// - every save of a file takes its SaveLock;
// - the bytes go to a temporary file readable by its owner only (unnamed
//   where the system allows, else under a random name made with O_EXCL),
//   are flushed to disk and only then take the old file's owner, group,
//   permission bits, access control list and extended attributes, and its
//   place, in one rename;
// - a new file gets mode 0666 under the umask;
// - a symbolic link is followed, a dangling one too: its target is written
//   and the link stays; but a link in a sticky world-writable directory is
//   followed only when it belongs to the saver or to the directory's owner;
// - a path that is no regular file, or a file without any write permission
//   bit, is refused, for root too;
// - where the replacement cannot take the old owner and group (another
//   user's file in a shared directory) the save is refused with
//   kNotReplaced and the file stays as it is: it is never rewritten in place.
// A killed save leaves at most one hidden file beside its target, which the
// next save of that user removes.
SaveResult writeFileAtomic(const std::string& path, std::string_view bytes);

// writeFileAtomic of the text-mode form of text.
SaveResult writeTextFileAtomic(const std::string& path, std::string_view text);

// writeFileAtomic for a caller that holds the lock already (a
// read-change-write): writes lock.target().
SaveResult writeFileLocked(const SaveLock& lock, std::string_view bytes);

namespace detail {
// writeFileAtomic with the unnamed temporary file allowed or not, so that
// both ways are tested wherever the tests run.
SaveResult writeFileAtomic(const std::string& path, std::string_view bytes, bool unnamed);
// The start of every hidden name a save of target leaves behind; a random
// part follows it.
std::string leftoverPrefix(const std::string& target);
// The lock file's name for target.
std::string lockName(const std::string& target);
// Run by SaveLock::take between opening a lock file that was there and
// looking at it, where nothing else can be made to happen at will; null
// but in tests.
extern void (*afterLockFileOpened)();
}  // namespace detail

}  // namespace rfsym::platform
