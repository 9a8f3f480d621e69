// The tool's scratch directories: made in the temporary directory, removed
// with everything in them when they go out of use, and also when the tool
// is stopped by SIGINT or SIGTERM.
#pragma once

#include <filesystem>

namespace rfsym::tool {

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
