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

// Replaces the file at path by bytes, exactly as given, without ever
// exposing or losing the old file:
// - the bytes go to a temporary file readable by its owner only (unnamed
//   where the system allows), are flushed to disk and only then take the
//   old file's owner, group and permission bits and its place;
// - a new file gets mode 0666 under the umask;
// - a symbolic link is followed, a dangling one too: its target is written
//   and the link stays;
// - a path that is no regular file, or a file without any write permission
//   bit, is refused, for root too;
// - where the replacement cannot take the old owner (another user's file in
//   a shared directory) the file is rewritten in place after a complete,
//   synced copy was made beside it; that copy stays if the rewrite fails.
// A killed save leaves at most one hidden file beside its target (one per
// user that saves it), which the next save of that user removes.  False on any failure, with the file as it was.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// writeFileAtomic of the text-mode form of text.
bool writeTextFileAtomic(const std::string& path, std::string_view text);

namespace detail {
// writeFileAtomic with the unnamed temporary file allowed or not, so that
// both ways are tested wherever the tests run.
bool writeFileAtomic(const std::string& path, std::string_view bytes, bool unnamed);
// The one hidden name beside target that a save may leave behind.
std::string leftoverName(const std::string& target);
}  // namespace detail

}  // namespace rfsym::platform
