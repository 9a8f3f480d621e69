// Runs the rfsym tool as a process and captures what it writes, and gives
// each test a directory of its own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace rfsym::tool::testing {

// A fresh directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rfsym-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path(const std::string& name) const { return (path_ / name).string(); }
  // Writes contents, byte for byte, and returns the file's path.
  std::string write(const std::string& name, const std::string& contents) const {
    std::ofstream out(path(name), std::ios::binary);
    out << contents;
    return path(name);
  }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

// What a process wrote and how it ended.
struct Output {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs program with args, input on its standard input.
inline Output runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "") {
  TempDir io;
  std::string in = io.write("stdin", input), out = io.path("stdout"), err = io.path("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Output r;
  if (spawned != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

inline Output runTool(const std::vector<std::string>& args, const std::string& input = "") {
  return runProgram(RFSYM_TOOL, args, input);
}

// A listing of doc ("$ rfsym ARGS" and the lines up to the closing fence)
// against what the tool writes for ARGS, run with args[fileArg] under
// source and source's prefix taken out of its output: empty when they
// agree, else what differs.
inline std::string listingMismatch(const std::string& doc, std::vector<std::string> args,
                                   std::size_t fileArg, const std::string& source) {
  std::string line = "$ rfsym";
  for (const std::string& a : args) line += " " + a;
  std::size_t at = doc.find(line + "\n");
  if (at == std::string::npos) return "not in the page: " + line;
  at += line.size() + 1;
  std::string shown = doc.substr(at, doc.find("```", at) - at);
  args[fileArg] = source + "/" + args[fileArg];
  Output r = runTool(args);
  if (r.exit != 0) return line + ": exit " + std::to_string(r.exit) + ": " + r.err;
  std::string out = r.out;
  for (std::size_t p = out.find(source + "/"); p != std::string::npos; p = out.find(source + "/", p))
    out.erase(p, source.size() + 1);
  if (out == shown) return "";
  return line + ": the page shows\n" + shown + "the tool writes\n" + out;
}

// Whether some line of text holds every one of parts, in this order.
inline bool hasLine(const std::string& text, const std::vector<std::string>& parts) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = 0;
    bool all = true;
    for (const std::string& p : parts) {
      at = line.find(p, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += p.size();
    }
    if (all) return true;
  }
  return false;
}

inline bool hasLine(const std::string& text, std::initializer_list<std::string> parts) {
  return hasLine(text, std::vector<std::string>(parts));
}

// The number of times part occurs in text.
inline int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace rfsym::tool::testing
