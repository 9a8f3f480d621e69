#include "io/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "session/session.h"

namespace fs = std::filesystem;

namespace rfsym::tool {

namespace {

// The directories a signal handler removes.  A handler may use only
// async-signal-safe calls, so the paths wait here as plain characters and a
// slot counts only once its path is complete.
constexpr int kSlots = 8;
struct Slot {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};
Slot g_slots[kSlots];

// Removes the files of one flat directory and the directory, with system
// calls only: getdents64 lists it, where readdir is not safe in a handler.
void removeFlat(const char* path) {
  int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        struct Entry {
          ino64_t ino;
          off64_t off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
        bool dot = e->name[0] == '.' &&
                   (e->name[1] == '\0' || (e->name[1] == '.' && e->name[2] == '\0'));
        if (!dot) ::unlinkat(dir, e->name, 0);
        at += e->reclen;
      }
    }
    ::close(dir);
  }
  ::rmdir(path);
}

void removeOnSignal(int signal) {
  for (Slot& s : g_slots)
    if (s.used) removeFlat(s.path);
  ::signal(signal, SIG_DFL);  // then end as the signal would have
  ::raise(signal);
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = removeOnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    // A signal the tool was started to ignore stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int claimSlot(const std::string& path) {
  installHandlers();
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used || path.size() >= sizeof s.path) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used = 1;
    return i;
  }
  return -1;  // more than the handler can track: still removed on a normal exit
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "rfsym-XXXXXX").string();
  // No signal between making the directory and recording it.
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stop, &old);
  bool made = ::mkdtemp(pattern.data()) != nullptr;
  if (made) slot_ = claimSlot(pattern);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (!made) throw ToolError("cannot create a temporary directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (slot_ >= 0) g_slots[slot_].used = 0;
}

}  // namespace rfsym::tool
