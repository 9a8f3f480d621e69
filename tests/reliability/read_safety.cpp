// Reading never blocks, never takes a part for the whole and never costs
// more than what it keeps: a file that exists but cannot be read fails with
// code 26 and changes nothing; only a missing file gives an empty set.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "reliability/host.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

// ---- An injected read failure --------------------------------------------------
// This program's read() stands in for the system's: once armed with a file,
// every read of it past its first bytes fails as a failing disk would.

namespace {
ino_t failingInode = 0;
}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read system = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  struct stat st {};
  if (failingInode != 0 && ::fstat(fd, &st) == 0 && st.st_ino == failingInode &&
      ::lseek(fd, 0, SEEK_CUR) > 0) {
    errno = EIO;
    return -1;
  }
  return system(fd, buffer, size);
}

namespace rfsym::testing {
namespace {

constexpr int kNotRead = 26;

class FailingReads {
 public:
  explicit FailingReads(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) failingInode = st.st_ino;
  }
  ~FailingReads() { failingInode = 0; }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
};

// A set file of count symbols, far more than one read brings in, with a
// header line of its own unit codes.
std::string manySymbols(int count) {
  std::string text = ">  7  7  7  7  7\r\n";
  for (int i = 0; i < count; ++i) text += "s" + std::to_string(i) + "=" + std::to_string(i) + ";padding padding\r\n";
  return text;
}

class ReadSafetyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }
  static void expectNotRead(int status) {
    EXPECT_EQ(RFSYM_FAILED, status);
    LastError e = takeLastError();
    EXPECT_EQ(kNotRead, e.code);
    EXPECT_EQ("Symbol file can not be read", e.message);
  }
  static int count(int set) {
    int n = -1;
    EXPECT_EQ(RFSYM_OK, getSymbolsCount(set, &n));
    return n;
  }
  static int unit(int position) {
    int units[5];
    EXPECT_EQ(RFSYM_OK, getSymbolUnit(0, units));
    return units[position];
  }
  // A set that stands in slot 0, so that getSymbolUnit has one to name.
  int firstSet() {
    int set = -1;
    EXPECT_EQ(RFSYM_OK, newSymbols(&set));
    return set;
  }
  ScratchDir dir_;
};

// Nothing here may block: a FIFO without a writer, a device that never
// ends, a directory.  Each is a file that cannot be read, and takes no slot.
TEST_F(ReadSafetyTest, OnlyARegularFileIsReadAndNothingBlocks) {
  const std::string fifo = dir_.file("pipe.sym");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const std::string zeroLink = dir_.file("zero.sym");
  ASSERT_EQ(0, ::symlink("/dev/zero", zeroLink.c_str()));
  ASSERT_EQ(0, ::mkdir(dir_.file("folder.sym").c_str(), 0755));
  const std::string cases[] = {fifo, "/dev/zero", zeroLink, dir_.file("folder.sym")};
  firstSet();
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    int set = -1;
    expectNotRead(openSymbols(path.c_str(), &set));
    EXPECT_EQ(-1, set);
    int next = -1;
    ASSERT_EQ(RFSYM_OK, newSymbols(&next));
    EXPECT_EQ(1, next) << "the failed open kept no slot";
    ASSERT_EQ(RFSYM_OK, closeSymbols(next));
  }
}

// The same for frequency tables: FREQTAB warns with 101 and goes on.
TEST_F(ReadSafetyTest, AFrequencyTableThatIsNoRegularFileWarnsWith101) {
  const std::string model = dir_.file("model.sym");
  ScratchDir::write(model, "a=1\r\n");
  ASSERT_EQ(0, ::mkfifo(dir_.file("model.fr1").c_str(), 0644));
  ASSERT_EQ(0, ::symlink("/dev/zero", dir_.file("model.fr2").c_str()));
  int set = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(model.c_str(), &set));
  for (const char* call : {"FREQTAB(1,1)", "FREQTAB(2,1)"}) {
    SCOPED_TRACE(call);
    double v = -1;
    ASSERT_EQ(RFSYM_OK, calculateExpression(set, call, &v));
    EXPECT_EQ(0.0, v);
    EXPECT_EQ(101, takeLastError().code);
  }
}

// A read that fails half-way through: nothing of what was read is kept.
TEST_F(ReadSafetyTest, AReadErrorInTheMiddleLosesNothing) {
  const std::string path = dir_.file("model.sym");
  const std::string bytes = manySymbols(20000);  // about 600 KB
  ScratchDir::write(path, "a=1\r\nb=a+1\r\n");
  int set = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &set));
  ASSERT_EQ(2, count(set));
  ScratchDir::write(path, bytes);
  {
    FailingReads failing(path);
    expectNotRead(reloadSymbols(set));
    int other = -1;
    expectNotRead(openSymbols(path.c_str(), &other));
    EXPECT_EQ(-1, other);
  }
  EXPECT_EQ(2, count(set)) << "the set is as it was";
  double b = 0;
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set, "b", &b));
  EXPECT_EQ(2.0, b);
  EXPECT_EQ(-1, unit(0)) << "the header read before the failure is not kept";
  EXPECT_EQ(bytes, ScratchDir::read(path));
  // Read whole, the same file is all there.
  ASSERT_EQ(RFSYM_OK, reloadSymbols(set));
  EXPECT_EQ(20000, count(set));
  EXPECT_EQ(7, unit(0));
}

// No read permission, as an ordinary user: open and reload fail with 26,
// the set stays, and the file is as it was.
TEST_F(ReadSafetyTest, AnUnreadableFileLosesNothing) {
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0777));
  const std::string path = dir_.file("model.sym");
  const std::string old = "a=1\r\nb=a+1\r\n";
  ScratchDir::write(path, old);
  if (::geteuid() == 0) {
    ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  }
  int failures = runUnprivileged([&] {
    rfsym::resetEngine();
    int set = -1, other = -1, n = -1;
    int f = 0;
    f |= openSymbols(path.c_str(), &set) != RFSYM_OK ? 1 : 0;
    f |= ::chmod(path.c_str(), 0200) != 0 ? 2 : 0;
    f |= openSymbols(path.c_str(), &other) != RFSYM_FAILED || other != -1 ? 4 : 0;
    f |= getLastErrorMsg(nullptr, 0) != kNotRead ? 8 : 0;
    f |= reloadSymbols(set) != RFSYM_FAILED ? 16 : 0;
    f |= getSymbolsCount(set, &n) != RFSYM_OK || n != 2 ? 32 : 0;
    return f;
  });
  EXPECT_EQ(0, failures);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(old, ScratchDir::read(path));
}

// Only a missing file gives an empty set bound to its name, a dangling
// link too, so that the save creates the file.
TEST_F(ReadSafetyTest, AMissingFileGivesAnEmptySetThatTheSaveCreates) {
  ASSERT_EQ(0, ::symlink("made.sym", dir_.file("link.sym").c_str()));
  const std::string cases[] = {dir_.file("missing.sym"), dir_.file("link.sym")};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    int set = -1;
    ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &set));
    EXPECT_EQ(0, count(set));
    EXPECT_EQ(0, takeLastError().code);
    ASSERT_EQ(RFSYM_OK, addSymbol(set, "a", "1"));
    ASSERT_EQ(RFSYM_OK, saveSymbols(set));
    EXPECT_EQ(">  -1  -1  -1  -1  -1\r\na=1\r\n", ScratchDir::read(path));
    ASSERT_EQ(RFSYM_OK, closeSymbols(set));
  }
  EXPECT_EQ("link.sym\nmade.sym\nmissing.sym\n", dir_.listing());
}

// A comment ends where its last byte above 0x20 stands: a UTF-8 character
// at its end is kept, and written back whole.
TEST_F(ReadSafetyTest, ACommentKeepsItsLastCharacters) {
  struct Case {
    const char* line;
    const char* expression;
  } cases[] = {
      {"r=50;\xce\xa9", "50;\xce\xa9"},          // Ω
      {"t=20;\xc2\xb0" "C", "20;\xc2\xb0" "C"},   // °C
      {"l=3;\xc2\xb5m", "3;\xc2\xb5m"},           // µm
      {"u=1;\xc2\xb5 \t\x01", "1;\xc2\xb5"},      // blanks and controls after it go
      {"v=2 ;  spaced  ", "2;  spaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rfsym::resetEngine();
    const std::string path = dir_.file("units.sym");
    ScratchDir::write(path, std::string(c.line) + "\r\n");
    int set = -1;
    ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &set));
    char expression[64];
    ASSERT_EQ(RFSYM_OK, getSymbolExpressionX(set, 0, expression, sizeof expression));
    EXPECT_STREQ(c.expression, expression);
    ASSERT_EQ(RFSYM_OK, saveSymbols(set));
    const std::string bytes = ScratchDir::read(path);
    EXPECT_NE(std::string::npos, bytes.find(std::string("=") + c.expression + "\r\n"));
  }
}

// The highest resident size of this process, in kB.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A line of 64 MB costs what its definition keeps: a comment cut to its
// first characters, a definition found behind 32 MB of blanks.
TEST_F(ReadSafetyTest, ALongLineCostsWhatItsDefinitionKeeps) {
  const std::string path = dir_.file("long.sym");
  {
    std::ofstream out(path, std::ios::binary);
    out << "a=1;" << std::string(64 << 20, 'x') << "\r\n";
    out << "b" << std::string(32 << 20, ' ') << "= a + 1\r\n";
  }
  // In a child, whose peak size starts where it is now.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const long before = peakKilobytes();
    int set = -1;
    double b = 0;
    char expression[2048];
    if (openSymbols(path.c_str(), &set) != RFSYM_OK) ::_exit(1);
    if (getSymbolValue(set, "b", &b) != RFSYM_OK || b != 2.0) ::_exit(2);
    if (getSymbolExpression(set, "a", expression, sizeof expression) != RFSYM_OK) ::_exit(3);
    if (std::strlen(expression) != 1023 || std::strncmp(expression, "1;xxx", 5) != 0) ::_exit(4);
    const long grownKb = peakKilobytes() - before;
    ::_exit(grownKb < 8 * 1024 ? 0 : 5);  // far below the 64 MB of the line
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: open failed, 2: b, 3 and 4: a, 5: the read grew too much";
}

}  // namespace
}  // namespace rfsym::testing
