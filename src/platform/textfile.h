// Text-mode files as the library's original hosts wrote them: a line feed
// reaches the disk as CR LF; on reading every CR is dropped wherever it
// stands and a byte 26 (Ctrl-Z) ends the file.
#pragma once

#include <string>
#include <string_view>

namespace rfsym::platform {

// Reads the whole file in text mode into text.  False when it cannot be
// opened or read.
bool readTextFile(const std::string& path, std::string& text);

// Converts raw bytes to what a text-mode read gives: CR dropped, the text
// ends at the first byte 26.
void textModeDecode(std::string_view bytes, std::string& text);

// Converts text to the bytes a text-mode write puts on disk: LF -> CR LF.
void textModeEncode(std::string_view text, std::string& bytes);

// Replaces path by the text-mode form of text without ever losing the old
// file: the text goes to a temporary file in the same directory, is flushed
// to disk and then renamed over path, keeping path's permission bits.  On
// any failure the temporary file is removed, path is left as it was and the
// result is false.
bool writeTextFileAtomic(const std::string& path, std::string_view text);

}  // namespace rfsym::platform
