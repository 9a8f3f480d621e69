// The tool and the user's files: an edit changes only the lines it is asked
// to change, waits for another edit's lock and refuses a file changed since
// it was read; output files go through the library's save and are refused
// when they are no regular files or may not be written; a stopped tool
// leaves no scratch directory.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "rfsym.h"

#include "platform/textfile.h"
#include "support/scratch_dir.h"
#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

using ::rfsym::testing::runUnprivileged;

// A tool process left running: its standard input a pipe the test writes,
// its output in files, its environment the test's with extra settings.
class Running {
 public:
  Running(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    input_ = pipeEnds[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, io_.path("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, io_.path("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{RFSYM_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The tool keeps a stop signal it was started to ignore ignored; the
    // tests stop it as a terminal would, however the test itself was started
    // (a background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int spawned = posix_spawn(&pid_, RFSYM_TOOL, &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (spawned != 0) throw std::runtime_error("spawn failed");
  }
  ~Running() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  void send(const std::string& text) {
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("write failed");
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  std::string out() const { return readFile(io_.path("stdout")); }
  bool running() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return pid_ > 0;
    finish(status);
    return false;
  }
  void signal(int number) { ::kill(pid_, number); }
  Output wait() {
    closeInput();
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) finish(status);
    result_.out = readFile(io_.path("stdout"));
    result_.err = readFile(io_.path("stderr"));
    return result_;
  }

 private:
  void finish(int status) {
    result_.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  }

  TempDir io_;
  pid_t pid_ = -1;
  int input_ = -1;
  Output result_;
};

// Waits, a few seconds at most, until ready() holds.
template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 1000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The lock every save of a file takes, held for as long as the object
// lives, as another edit or a library save holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    if (!lock_.take(path, 0) || !lock_.held()) throw std::runtime_error("cannot lock " + path);
  }
  void release() { lock_.release(); }

 private:
  platform::SaveLock lock_;
};

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// ---- set, rm and save change only their lines -----------------------------------

// A hand-written file: a comment line first, aligned columns, blank lines, a
// header line, a comment on each line, LF line ends.
constexpr const char* kHandFile =
    "; the patch, by hand\n"
    ">  -1  -1  -1  -1  -1\n"
    "\n"
    "f0   = 2.45     ; design frequency, GHz\n"
    "h    = 1.6      ; substrate height, mm\n"
    "  w  = f0*h\n"
    "\n"
    "; the end\n";

TEST(ToolEditText, ChangesOnlyTheLinesOfTheChangedSymbols) {
  struct Case {
    std::vector<std::string> args;
    const char* after;
  };
  const Case cases[] = {
      // The comment and the column it stood in stay.
      {{"set", "f0=9.5"},
       "; the patch, by hand\n>  -1  -1  -1  -1  -1\n\n"
       "f0   = 9.5      ; design frequency, GHz\n"
       "h    = 1.6      ; substrate height, mm\n  w  = f0*h\n\n; the end\n"},
      // A new comment replaces the old one; blanks in the expression go.
      {{"set", "h = 1.5 + 0.1 ;thicker"},
       "; the patch, by hand\n>  -1  -1  -1  -1  -1\n\n"
       "f0   = 2.45     ; design frequency, GHz\n"
       "h    = 1.5+0.1  ;thicker\n  w  = f0*h\n\n; the end\n"},
      // A new symbol is a new line at the end, with the file's line end.
      {{"set", "w=f0*2", "d=w+h ;sum"},
       "; the patch, by hand\n>  -1  -1  -1  -1  -1\n\n"
       "f0   = 2.45     ; design frequency, GHz\n"
       "h    = 1.6      ; substrate height, mm\n  w  = f0*2\n\n; the end\nd=w+h;sum\n"},
      // A removed symbol takes its line and nothing else.
      {{"rm", "w"},
       "; the patch, by hand\n>  -1  -1  -1  -1  -1\n\n"
       "f0   = 2.45     ; design frequency, GHz\n"
       "h    = 1.6      ; substrate height, mm\n\n; the end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TempDir dir;
    std::string file = dir.write("hand.sym", kHandFile);
    std::vector<std::string> args{c.args[0], file};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(file), c.after);
  }
}

TEST(ToolEditText, KeepsWhatTheReaderNeverReadsAndEndsAnUnendedLastLine) {
  struct Case {
    const char* before;
    const char* set;
    const char* after;
  };
  const Case cases[] = {
      {"a=1\r\nb=2", "c=3", "a=1\r\nb=2\r\nc=3\r\n"},  // the last line had no line break
      {"a=1\nb=zz\n\x1a junk after the end", "c=3", "a=1\nb=zz\nc=3\n\x1a junk after the end"},
      {"a=1\r\n\r\n", "a=2", "a=2\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TempDir dir;
    std::string file = dir.write("t.sym", c.before);
    Output r = runTool({"set", file, c.set});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(readFile(file), c.after);
  }
}

TEST(ToolEditText, RefusesWhatTheLibraryWouldCut) {
  const std::string original = kHandFile;
  const std::string refused[] = {
      "x=" + std::string(1030, '1'),                       // a number of 1,030 digits
      "h=1.6;" + std::string(1513, 'c'),                   // a long comment
      "f0=" + std::string(1020, '2'),                      // the old comment makes it too long
  };
  for (const std::string& item : refused) {
    SCOPED_TRACE(item.size());
    TempDir dir;
    std::string file = dir.write("hand.sym", original);
    Output r = runTool({"set", file, item});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(hasLine(r.err, {"cannot set", "the library would keep only"})) << r.err;
    EXPECT_EQ(readFile(file), original);
  }
}

TEST(ToolEditText, TheSessionSavesOnlyItsChanges) {
  TempDir dir;
  std::string file = dir.write("hand.sym", kHandFile);
  Output r = runTool({"repl", file}, "h = 2\nd = h*2\ndel w\nd = h*3 ;triple\nsave\n");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(hasLine(r.out, {"saved"})) << r.out;
  EXPECT_EQ(readFile(file),
            "; the patch, by hand\n>  -1  -1  -1  -1  -1\n\n"
            "f0   = 2.45     ; design frequency, GHz\n"
            "h    = 2        ; substrate height, mm\n\n; the end\nd=h*3;triple\n");
  // A redefinition that the library would cut is refused and leaves the symbol.
  Output cut = runTool({"repl", file}, "h = " + std::string(1030, '1') + "\nh\nsave\n");
  EXPECT_TRUE(hasLine(cut.err, {"error", "would keep only"})) << cut.err;
  EXPECT_TRUE(hasLine(cut.out, {"2"})) << cut.out;
}

// ---- locks and files changed since they were read -------------------------------

TEST(ToolEditLock, ConcurrentEditsAllLand) {
  TempDir dir;
  std::string file = dir.write("c.sym", "; shared\na=1\n");
  constexpr int kEdits = 40;
  std::vector<std::unique_ptr<Running>> edits;
  for (int i = 0; i < kEdits; ++i)
    edits.push_back(std::make_unique<Running>(
        std::vector<std::string>{"set", file, "n" + std::to_string(i) + "=a+" + std::to_string(i)}));
  for (auto& e : edits) {
    Output r = e->wait();
    EXPECT_EQ(r.exit, 0) << r.err;
  }
  std::string after = readFile(file);
  EXPECT_EQ(after.rfind("; shared\na=1\n", 0), 0u) << after;
  for (int i = 0; i < kEdits; ++i) {
    std::string line = "n" + std::to_string(i) + "=a+" + std::to_string(i) + "\n";
    EXPECT_EQ(occurrences(after, line), 1) << line;
  }
}

TEST(ToolEditLock, WaitsForTheLockOfAnotherEdit) {
  TempDir dir;
  std::string file = dir.write("l.sym", "a=1\n");
  HeldLock lock(file);
  Running edit({"set", file, "a=2"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(edit.running());
  EXPECT_EQ(readFile(file), "a=1\n");
  lock.release();
  Output r = edit.wait();
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(readFile(file), "a=2\n");
}

TEST(ToolEditLock, TheSessionRefusesToSaveOverAFileChangedSinceItWasRead) {
  TempDir dir;
  std::string file = dir.write("r.sym", "a=1\n");
  Running session({"repl", file});
  session.send("a = 5\n1+1\n");
  ASSERT_TRUE(eventually([&] { return session.out().find("2\n") != std::string::npos; }));
  std::string theirs = "a=1\nb=2 ;written meanwhile\n";
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << theirs; }
  session.send("save\nquit\nquit\n");
  Output r = session.wait();
  EXPECT_TRUE(hasLine(r.err, {"error", "not saved", "changed since it was read"})) << r.err;
  EXPECT_EQ(readFile(file), theirs);
}

// A user who may only read the file holds a shared lock on all it can open:
// the file and its directory.  An edit takes a lock only writers can have,
// so it goes through at once.
TEST(ToolEditLock, AReaderCannotBlockAnEdit) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path("").c_str(), 0755), 0);
  std::string file = dir.write("r.sym", "a=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    ::close(done[1]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    char byte = 0;
    for (const std::string& path : {file, dir.path("")}) {
      int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_SH) != 0) byte = 1;
    }
    if (::write(ready[1], &byte, 1) != 1) ::_exit(255);
    ::read(done[0], &byte, 1);  // holds the locks until the test lets go
    ::_exit(0);
  }
  char held = 1;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 0) << "the reader holds its locks";
  Output r = runTool({"set", file, "a=2"});
  ::close(done[1]);
  ::waitpid(reader, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0]}) ::close(fd);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(readFile(file), "a=2\n");
}

// A library save beside an edit: both take the one lock, and the edit reads
// the file under it, so whichever comes second keeps what the first saved
// (the library writes its whole set, the edit changes its one line).  The
// library's symbol is lost only when an edit that read the file before the
// library's save wrote after it.
TEST(ToolEditLock, ALibrarySaveBesideAnEditIsNeverLost) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "s" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  const std::string file = dir.path("big.sym");
  auto startTrial = [&](rfsym_engine* e, int& set) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
    EXPECT_EQ(rfsym_openSymbols(e, file.c_str(), &set), RFSYM_OK);
    EXPECT_EQ(rfsym_addSymbol(e, set, "lib", "1"), RFSYM_OK);
  };
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  int set = -1;
  startTrial(e, set);
  auto begin = std::chrono::steady_clock::now();
  runTool({"set", file, "t=2"});
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begin);
  rfsym_closeSymbols(e, set);
  int lost = 0;
  constexpr int kTrials = 60;
  for (int trial = 0; trial < kTrials; ++trial) {
    startTrial(e, set);
    Running edit({"set", file, "t=2"});
    std::this_thread::sleep_for(span * trial / kTrials);  // across the edit's run
    EXPECT_EQ(rfsym_saveSymbols(e, set), RFSYM_OK);
    Output r = edit.wait();
    EXPECT_EQ(r.exit, 0) << r.err;
    if (readFile(file).find("\r\nlib=1\r\n") == std::string::npos) ++lost;
    rfsym_closeSymbols(e, set);
  }
  rfsym_engine_free(e);
  EXPECT_EQ(lost, 0) << "of " << kTrials << " library saves, each reported a success";
}

// ---- output files -------------------------------------------------------------

constexpr const char* kSweepFile = "a=FREQ()*2\n";

Output plotTo(const std::string& symbols, const std::string& svg) {
  return runTool({"sweep", symbols, "--from", "1", "--to", "2", "--points", "3", "--plot", svg});
}

TEST(ToolOutputFile, RefusesWhatIsNoRegularFile) {
  TempDir dir;
  std::string symbols = dir.write("s.sym", kSweepFile);
  std::string fifo = dir.path("fifo.svg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::string> targets{fifo, dir.path("")};
  if (::geteuid() == 0) {  // a device node of its own, a copy of /dev/null
    std::string device = dir.path("null.svg");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    targets.push_back(device);
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    mode_t before = modeOf(target);
    Output r = plotTo(symbols, target);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(hasLine(r.err, {"cannot write", "not a regular file"})) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(modeOf(target), before);
  }
}

TEST(ToolOutputFile, FollowsALinkAndKeepsTheMode) {
  TempDir dir;
  std::string symbols = dir.write("s.sym", kSweepFile);
  std::string real = dir.write("real.svg", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  std::string link = dir.path("link.svg");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  Output r = plotTo(symbols, link);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(modeOf(link)));
  EXPECT_EQ(modeOf(real) & 07777, 0600u);
  EXPECT_NE(readFile(real).find("<svg"), std::string::npos);
}

// The tool and the rfsym library it loads, copied into directory bin of
// dir: another user may not be able to enter the build tree (a checkout
// under a private directory), and must still be able to run them.  The
// copy finds the library through LD_LIBRARY_PATH, which the dynamic loader
// searches before the tool's own run path.  Empty when nothing was copied.
std::string copyToolFor(const TempDir& dir) {
  namespace fs = std::filesystem;
  fs::path bin = dir.path("bin");
  std::error_code ec;
  fs::create_directory(bin, ec);
  void* library = ::dlopen("librfsym.so.1", RTLD_LAZY | RTLD_NOLOAD);
  link_map* map = nullptr;
  bool found = library && ::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name;
  fs::path libraryFile = found ? fs::path(map->l_name) : fs::path();
  if (library) ::dlclose(library);
  if (ec || libraryFile.empty()) return {};
  fs::copy_file(RFSYM_TOOL, bin / "rfsym", fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::copy_file(libraryFile, bin / libraryFile.filename(), fs::copy_options::overwrite_existing, ec);
  if (ec) return {};
  fs::permissions(bin, fs::perms(0755), ec);
  fs::permissions(bin / "rfsym", fs::perms(0755), ec);
  fs::permissions(bin / libraryFile.filename(), fs::perms(0755), ec);
  return (bin / "rfsym").string();
}

// Returned by a run as another user that cannot reach what it runs.
constexpr int kUnreachable = 77;

TEST(ToolOutputFile, RefusesAFileWithoutWritePermissionForRootToo) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path("").c_str(), 0777), 0);  // the unprivileged run may work here
  std::string symbols = dir.write("s.sym", kSweepFile);
  std::string svg = dir.write("locked.svg", "keep");
  std::string set = dir.write("locked.sym", "a=1\n");
  ASSERT_EQ(::chmod(svg.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(set.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(symbols.c_str(), 0644), 0);
  auto refusedBoth = [&](const std::string& tool) {
    Output plot = runProgram(tool, {"sweep", symbols, "--from", "1", "--to", "2", "--points", "3",
                                    "--plot", svg});
    Output edit = runProgram(tool, {"set", set, "a=2"});
    bool refused = plot.exit == 1 && plot.err.find("no write permission") != std::string::npos &&
                   edit.exit == 1 && edit.err.find("no write permission") != std::string::npos;
    return refused && readFile(svg) == "keep" && readFile(set) == "a=1\n" ? 0 : 1;
  };
  EXPECT_EQ(refusedBoth(RFSYM_TOOL), 0);  // as whoever runs the tests
  if (::geteuid() != 0) return;           // the run above was the ordinary user's

  std::string tool = copyToolFor(dir);
  ASSERT_FALSE(tool.empty()) << "the tool could not be copied into " << dir.path("bin");
  std::string bin = dir.path("bin");
  int asUser = runUnprivileged([&] {
    if (::access(tool.c_str(), X_OK) != 0) return kUnreachable;
    ::setenv("LD_LIBRARY_PATH", bin.c_str(), 1);
    return refusedBoth(tool);
  });
  if (asUser == kUnreachable)
    GTEST_SKIP() << "an ordinary user cannot run " << tool
                 << ": the temporary directory lies where that user cannot enter";
  EXPECT_EQ(asUser, 0);  // and as an ordinary user
}

// Another user's link in a sticky world-writable directory, pointing into
// a directory of root's that no one else may enter: root's tool neither
// plots through it nor edits through it.
TEST(ToolOutputFile, RefusesALinkAnotherUserPlantedInAStickyDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to set up";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path("").c_str(), 0711), 0);
  std::string symbols = dir.write("s.sym", kSweepFile);
  const std::string vault = dir.path("vault"), shared = dir.path("shared");
  ASSERT_EQ(::mkdir(vault.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = dir.write("vault/victim.conf", "a=1\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"model3.svg", {"sweep", symbols, "--from", "1", "--to", "2", "--points", "3", "--plot"}},
      {"model3.sym", {"set"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = shared + "/" + c.name;
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    std::vector<std::string> args = c.args;
    args.push_back(link);
    if (args[0] == "set") args.push_back("a=2");
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(hasLine(r.err, {"link another user made"})) << r.err;
    EXPECT_EQ(readFile(victim), "a=1\n");
  }
}

// A write that fails says why, in the system's words.
TEST(ToolOutputFile, SaysWhyAWriteFailed) {
  TempDir dir;
  std::string symbols = dir.write("s.sym", kSweepFile);
  const std::string svg = dir.path("cut.svg");
  // At most 512 bytes a file, and the signal that would stop the tool ignored.
  std::string command = "trap '' XFSZ; ulimit -f 1; exec '" + std::string(RFSYM_TOOL) + "' sweep '" +
                        symbols + "' --from 1 --to 2 --points 50 --plot '" + svg + "'";
  Output r = runProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(hasLine(r.err, {"cannot write", "cut.svg", "File too large"})) << r.err;
  EXPECT_FALSE(fileExists(svg));
}

// ---- scratch directories and huge sweeps -------------------------------------------

TEST(ToolScratch, IsRemovedWhenTheToolIsStopped) {
  for (int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    TempDir dir;
    std::string tmp = dir.path("tmp");
    std::filesystem::create_directory(tmp);
    std::string file = dir.write("s.sym", "a=1\n");
    HeldLock lock(file);  // the edit has made its scratch directory and waits
    Running edit({"set", file, "a=2"}, {"TMPDIR=" + tmp});
    ASSERT_TRUE(eventually([&] { return !std::filesystem::is_empty(tmp); }));
    edit.signal(number);
    Output r = edit.wait();
    EXPECT_EQ(r.exit, 128 + number);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_EQ(readFile(file), "a=1\n");
  }
}

// set --create killed at any moment: the file is missing or complete, never
// made empty ahead of its content.
TEST(ToolScratch, ACreateKilledEarlyLeavesNoEmptyFile) {
  TempDir dir;
  const std::string file = dir.path("new.sym");
  const std::string complete = ">  -1  -1  -1  -1  -1\r\na=1\r\n";
  auto begin = std::chrono::steady_clock::now();
  Output first = runTool({"set", file, "a=1", "--create"});
  ASSERT_EQ(first.exit, 0) << first.err;
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begin);
  constexpr int kTrials = 200;
  int broken = 0, made = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    ::unlink(file.c_str());
    Running edit({"set", file, "a=1", "--create"});
    std::this_thread::sleep_for(span * trial / kTrials);
    edit.signal(SIGKILL);
    edit.wait();
    if (!fileExists(file)) continue;
    ++made;
    if (readFile(file) != complete) ++broken;
  }
  EXPECT_EQ(broken, 0) << "of " << kTrials << " killed edits, " << made << " made the file";
}

TEST(ToolSweepSize, AHugeSweepIsAClearErrorNotAnAllocationFailure) {
  TempDir dir;
  std::string symbols = dir.write("s.sym", kSweepFile);
  Output r = runTool({"sweep", symbols, "--from", "1", "--to", "2", "--points", "100000000"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(hasLine(r.err, {"--points must be at most"})) << r.err;
  EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos);
  EXPECT_EQ(r.out, "");
}

TEST(ToolSweepSize, CsvStreamsInLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  TempDir dir;
  std::string symbols = dir.write("s.sym", kSweepFile);
  // 2.5 million points in 100 MB of address space: kept, they would not fit.
  std::string command = "ulimit -v 100000; exec '" + std::string(RFSYM_TOOL) + "' sweep '" + symbols +
                        "' --from 0 --to 1 --points 2500000 --csv";
  Output r = runProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(occurrences(r.out, "\n"), 2500001);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "1,2\n");
}

}  // namespace
}  // namespace rfsym::tool::testing
