// Text-mode files, the form of symbol and frequency files on disk: a line
// feed reaches the disk as CR LF; on reading every CR is dropped wherever it
// stands and a byte 26 (Ctrl-Z) ends the file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::platform {

// Reads the whole file in text mode into text.  False when it cannot be
// opened or read.
bool readTextFile(const std::string& path, std::string& text);

// Converts raw bytes to what a text-mode read gives: CR dropped, the text
// ends at the first byte 26.
void textModeDecode(std::string_view bytes, std::string& text);

// Converts text to the bytes a text-mode write puts on disk: LF -> CR LF.
void textModeEncode(std::string_view text, std::string& bytes);

// Reads a file in text mode one line at a time, whatever a line's length;
// the memory it needs grows with the longest line, not with the file.
class TextLineReader {
 public:
  explicit TextLineReader(const std::string& path);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }

  // The next line, without its line feed.  A last line that no line feed
  // ends is a line like the others.  False once the text has ended (end of
  // file, byte 26 or a read error).
  bool next(std::string& line);

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
};

// Replaces path by the text-mode form of text without ever losing the old
// file: the text goes to a temporary file in the same directory, is flushed
// to disk and then renamed over path, keeping path's permission bits.  On
// any failure the temporary file is removed, path is left as it was and the
// result is false.  A symbolic link is followed: its target is replaced and
// the link stays.
bool writeTextFileAtomic(const std::string& path, std::string_view text);

// writeTextFileAtomic for bytes that reach the disk as they are, without the
// text-mode conversion: the tool's edits keep a file's own line ends.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace rfsym::platform
