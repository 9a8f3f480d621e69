// Text-mode files byte for byte: what reaches the disk, what a read gives
// back, and saves that never cost the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/textfile.h"
#include "support/scratch_dir.h"

namespace {

using rfsym::platform::readTextFile;
using rfsym::platform::TextLineReader;
using rfsym::platform::textModeDecode;
using rfsym::platform::textModeEncode;
using rfsym::platform::writeTextFileAtomic;
using rfsym::testing::runUnprivileged;
using rfsym::testing::runWithFileSizeLimit;
using rfsym::testing::ScratchDir;

using namespace std::string_literals;

// Each test builds its files in a scratch directory of its own, runs one conversion, read or save,
// and compares raw bytes and metadata with what is expected. Conversions and line splitting are
// table driven, one row per case, with the row's label put into the failure trace. The save tests
// first fix content, owner and mode, then save, then look at the content and in most cases at the
// mode, owner or directory listing too. The tests in the save namespace call the lower-level
// writer, which takes bytes already holding CR LF, and mostly repeat each case for both ways of
// making the temporary file.
struct Conversion {
  const char* label;
  // A std::string carries its own length, so a row built with the s suffix can hold a zero byte
  // that a plain C string would end at.
  std::string from;
  std::string to;
};

// Runs each case through convert into a buffer that held something before.
template <std::size_t N>
void expectConversions(const Conversion (&cases)[N],
                       void (*convert)(std::string_view, std::string&)) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.label);
    // The converter has to replace what the buffer held. One that appended would give "stale" for
    // the empty case instead of an empty text.
    std::string out = "stale";
    convert(c.from, out);
    EXPECT_EQ(out, c.to);
  }
}

TEST(TextMode, DecodeDropsEveryCarriageReturnAndStopsAtByte26) {
  // The literals are split after \x1a because a hex escape takes in every hex digit that follows:
  // "\x1ab" would be read as one escape, not as byte 26 and a b. In the CR CR LF row both CRs go
  // and the line feed stays.
  const Conversion cases[] = {
      {"CR LF line ends", "a=1\r\nb=2\r\n", "a=1\nb=2\n"},
      {"LF line ends", "a=1\nb=2\n", "a=1\nb=2\n"},
      {"CR inside a line", "a\rb\r", "ab"},
      {"CR CR LF", "x\r\r\n", "x\n"},
      {"Ctrl-Z ends the text", "a=1\n\x1a" "b=2\n", "a=1\n"},
      {"Ctrl-Z inside a line", "ab\x1a" "cd", "ab"},
      {"Ctrl-Z first", "\x1a" "abc", ""},
      {"empty", "", ""},
      {"zero and high bytes kept", "a\0b\xff\x80\n"s, "a\0b\xff\x80\n"s},
  };
  expectConversions(cases, textModeDecode);
}

TEST(TextMode, EncodeWritesEachLineFeedAsCrLf) {
  // Encoding looks at line feeds alone: the four characters of "a\rb\n" become five bytes, with
  // the CR in the middle left as it is.
  const Conversion cases[] = {
      {"two lines", "a=1\nb=2\n", "a=1\r\nb=2\r\n"},
      {"empty lines", "\n\n", "\r\n\r\n"},
      {"no line feed", "abc", "abc"},
      {"a CR written stays one CR", "a\rb\n", "a\rb\r\n"},
      {"empty", "", ""},
      {"zero and high bytes kept", "a\0\xfe\n"s, "a\0\xfe\r\n"s},
  };
  expectConversions(cases, textModeEncode);
  for (const Conversion& c : cases) {  // what was written reads back
    // Decoding drops every CR, so "a\rb\r\n" would come back as "ab\n" and not as the text that
    // was encoded. A new row holding byte 26 would not survive the round trip either, since
    // decoding stops there.
    if (c.from.find('\r') != std::string::npos) continue;
    std::string back;
    textModeDecode(c.to, back);
    EXPECT_EQ(back, c.from) << c.label;
  }
}

TEST(TextMode, ReadTextFileDecodesTheFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("t.txt");
  // The c after byte 26 is on disk but must not show up in the text, although a complete line end
  // follows it.
  ScratchDir::write(path, "a\r\nb\x1a" "c\r\n");
  std::string text;
  ASSERT_TRUE(readTextFile(path, text));
  EXPECT_EQ(text, "a\nb");
  EXPECT_FALSE(readTextFile(dir.file("missing"), text));
  EXPECT_FALSE(readTextFile("", text));
  // On Linux a directory can be opened for reading and only the read itself fails, so a successful
  // open is not enough to report success.
  EXPECT_FALSE(readTextFile(dir.path(), text));  // a directory is no text file
}

// ---- Line by line -------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& path) {
  // A file that cannot be opened gives an empty list just as an empty file does, so this helper
  // cannot tell the two apart. The test of the missing file asks isOpen() for that reason.
  TextLineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  EXPECT_FALSE(reader.next(line)) << "the end stays the end";
  return lines;
}

// The expected lines stand without their line ends. An empty list means that the first next()
// already fails, which differs from a list holding one empty line.
struct LineCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextLineReader, SplitsAtLineFeedsInTextMode) {
  // The CR then has offset 65535 and its line feed offset 65536, the first byte after the edge. In
  // the Ctrl-Z row it is the b that comes last before the edge, so the line has to be joined from
  // both sides.
  const std::string chunkOfA(65535, 'a');  // puts a CR at the end of the first 64 KiB
  // With 64 KiB chunks this line reaches into a fourth one, as three hold 196,608 bytes.
  const std::string huge(200000, 'x');
  // Text after the last line feed counts as a line only if something is left of it: "x\r" gives x,
  // while "x\n\r" gives no second line because the CR is dropped and nothing remains.
  const LineCase cases[] = {
      {"LF", "a=1\nb=2\n", {"a=1", "b=2"}},
      {"CR LF", "a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"last line without a line feed", "a=1\nb=2", {"a=1", "b=2"}},
      {"only a line without a line feed", "a=1", {"a=1"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"empty file", "", {}},
      {"a CR alone at the end", "x\n\r", {"x"}},
      {"CR before the end of file", "x\r", {"x"}},
      {"Ctrl-Z ends the file", "a=1\n\x1a" "b=2\n", {"a=1"}},
      {"Ctrl-Z in a line keeps what stood before", "a=1\nb=2\x1a" "junk\nc=3\n", {"a=1", "b=2"}},
      {"Ctrl-Z first", "\x1a\n", {}},
      {"zero bytes stay", "a\0b\nc\n"s, {"a\0b"s, "c"}},
      {"a line longer than the buffer", huge + "\nz\n", {huge, "z"}},
      {"CR LF split over the buffer edge", chunkOfA + "\r\nb\r\n", {chunkOfA, "b"}},
      {"Ctrl-Z after the buffer edge", chunkOfA + "bc\x1a" "d\n", {chunkOfA + "bc"}},
  };
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = dir.file("lines.txt");
    ScratchDir::write(path, c.bytes);
    EXPECT_EQ(linesOf(path), c.lines);
  }
}

TEST(TextLineReader, AMissingFileIsNotOpenAndHasNoLines) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (const std::string& path : {dir.file("missing"), std::string()}) {
    TextLineReader reader(path);
    // A failed next() must also clear the caller's string, so that no line from before is taken
    // for a new one.
    std::string line = "stale";
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(line, "");
  }
}

// ---- Saving -------------------------------------------------------------------

mode_t modeOf(const std::string& path) {
  // Zeroed first, so a failed stat yields mode 0 and not a random value. stat follows links, so
  // for a link this is the mode of its target.
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask removes the file type and keeps the permission bits together with set-user-ID,
  // set-group-ID and sticky.
  return st.st_mode & 07777;
}

TEST(AtomicSave, WritesCrLfBytesAndReadsBackTheText) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("s.sym");
  ASSERT_TRUE(writeTextFileAtomic(path, ">  -1\na=1\n"));
  EXPECT_EQ(ScratchDir::read(path), ">  -1\r\na=1\r\n");
  std::string text;
  ASSERT_TRUE(readTextFile(path, text));
  EXPECT_EQ(text, ">  -1\na=1\n");
  ASSERT_TRUE(writeTextFileAtomic(path, "b=2\n"));  // replaces, never appends
  EXPECT_EQ(ScratchDir::read(path), "b=2\r\n");
  EXPECT_EQ(dir.listing(), "s.sym\n") << "no temporary file stays behind";
}

TEST(AtomicSave, KeepsThePermissionBitsOfTheFileItReplaces) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Under the common umask 022 a new file would get 0644, which is none of these, so the bits must
  // come from the old file. All four keep the owner's write bit, without which the save would be
  // refused.
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    // The trace prints the mode in decimal: 0600 appears as 384.
    SCOPED_TRACE(mode);
    std::string path = dir.file("p.sym");
    ScratchDir::write(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(writeTextFileAtomic(path, "new\n"));
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(ScratchDir::read(path), "new\r\n");
  }
}

TEST(AtomicSave, ANewFileGetsTheUsualModeUnderTheUmask) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    std::string path = dir.file("n" + std::to_string(mask) + ".sym");
    mode_t saved = ::umask(mask);
    bool written = static_cast<bool>(writeTextFileAtomic(path, "x\n"));
    ::umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(path), 0666 & ~mask);
  }
}

TEST(AtomicSave, FollowsASymbolicLinkAndKeepsTheLink) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string target = dir.file("target.sym");
  std::string link = dir.file("link.sym");
  ScratchDir::write(target, "old\r\n");
  ASSERT_EQ(::symlink("target.sym", link.c_str()), 0);
  ASSERT_TRUE(writeTextFileAtomic(link, "new\n"));
  // lstat looks at the link itself. A rename onto the link's own path would have put a regular
  // file there and left the target with its old content.
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ScratchDir::read(target), "new\r\n");
}

TEST(AtomicSave, FailsWithoutTouchingAnythingWhereNoFileCanBeMade) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string cases[] = {
      "",                              // no name
      dir.path(),                      // a directory
      dir.file("no-such-dir/x.sym"),   // a directory that does not exist
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(writeTextFileAtomic(path, "x\n"));
  }
  // An empty listing also shows that the save did not create the missing directory.
  EXPECT_EQ(dir.listing(), "");
}

TEST(AtomicSave, AReadOnlyDirectoryLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string sub = dir.file("ro");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  std::string path = sub + "/keep.sym";
  const std::string old = ">  1  2\r\na=1\r\n";
  ScratchDir::write(path, old);
  // With the file open to all, the directory is the one obstacle left. The save has to fail here
  // and not fall back to writing over the file.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);  // the file itself could be written
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  // The unprivileged user must be able to pass through the scratch directory, or the save would
  // fail for a reason this test is not about.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  int written = runUnprivileged([&] { return writeTextFileAtomic(path, "b=2\n") ? 1 : 0; });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(ScratchDir::read(path), old);
  EXPECT_EQ(ScratchDir::listingOf(sub), "keep.sym\n");
}

TEST(AtomicSave, AReadOnlyFileInAWritableDirectoryIsNotReplaced) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("protected.sym");
  const std::string old = ">  1  2\r\na=1\r\n";
  ScratchDir::write(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // A rename asks for rights on the directory and not on the file it replaces, so the save has to
  // check the file's own permission before it goes ahead.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the directory could take a rename
  int written = runUnprivileged([&] { return writeTextFileAtomic(path, "b=2\n") ? 1 : 0; });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(ScratchDir::read(path), old);
  EXPECT_EQ(ScratchDir::listingOf(dir.path()), "protected.sym\n") << "no temporary file is left";
  ::chmod(dir.path().c_str(), 0700);
}

// A write cut short (here by the file size limit) must not cost the old
// file, nor leave the half-written one behind.
TEST(AtomicSave, AnIncompleteWriteLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("big.sym");
  const std::string old = "a=1\r\n";
  ScratchDir::write(path, old);

  // The text comes to 100,002 bytes once its line feed is CR LF, far above the limit, so the write
  // breaks off part of the way.
  int written = runWithFileSizeLimit(4096, [&] {
    return writeTextFileAtomic(path, std::string(100000, 'x') + "\n") ? 1 : 0;
  });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(ScratchDir::read(path), old);
  EXPECT_EQ(dir.listing(), "big.sym\n");
}

}  // namespace

// ---- Saving: what a save keeps and what it exposes --------------------------

namespace save {

// The access list of a file in its long text form; empty when none.
std::string aclText(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return {};
  char* text = ::acl_to_text(acl, nullptr);
  std::string result = text ? text : "";
  ::acl_free(text);
  ::acl_free(acl);
  return result;
}

using rfsym::platform::detail::leftoverPrefix;
namespace detail = rfsym::platform::detail;

constexpr uid_t kOtherUser = 4242;  // an owner that is neither root nor the unprivileged user
constexpr gid_t kShared = 65534;    // the unprivileged user's group

struct Owner {
  uid_t uid;
  gid_t gid;
};

Owner ownerOf(const std::string& path) {
  // A failed stat leaves user 0 and group 0, which match neither constant above, so the
  // comparisons still fail.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid};
}

// Both ways a save makes its temporary file: unnamed, and named from the
// start as where the system has no unnamed files.
const bool kWays[] = {true, false};

// A directory that an unprivileged user may enter, beside the scratch one.
std::string openDirectory(const ScratchDir& dir, const char* name, mode_t mode, gid_t group) {
  std::string sub = dir.file(name);
  // These are EXPECT checks because ASSERT cannot be used in a function that returns a value. The
  // mode given to mkdir is cut by the umask, so the wanted one is set by chmod below: 02775 under
  // umask 022 would otherwise lose the group's write bit.
  EXPECT_EQ(::mkdir(sub.c_str(), 0700), 0);
  EXPECT_EQ(::chown(sub.c_str(), 0, group), 0);
  EXPECT_EQ(::chmod(sub.c_str(), mode), 0);
  // 0711 lets other users reach the subdirectory by its name without listing the scratch
  // directory.
  EXPECT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  return sub;
}

TEST(SaveKeeps, OwnerAndGroupWhenRootSavesAUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (bool unnamed : kWays) {
    SCOPED_TRACE(unnamed);
    std::string path = dir.file("user.sym");
    ScratchDir::write(path, "old\r\n");
    // A temporary file made by root belongs to root, so owner and group have to be carried over
    // from the old file or the user loses the file to root.
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kShared), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(detail::writeFileAtomic(path, "new\r\n", unnamed));
    EXPECT_EQ(ownerOf(path).uid, kOtherUser);
    EXPECT_EQ(ownerOf(path).gid, kShared);
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(ScratchDir::read(path), "new\r\n");
    EXPECT_EQ(dir.listing(), "user.sym\n");
  }
}

// Another user's group-writable file in a shared directory: the saver may
// write it but cannot give a new file its owner.  Rewriting it in place
// could tear it (a kill, a full disk, a reader in the middle), so the save
// is refused and the owner keeps the file as it was.
TEST(SaveRefuses, AnotherUsersFileInASharedDirectoryAndLeavesItWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string old = "the old content, longer than the new\r\n";
  for (bool unnamed : kWays) {
    for (bool fullDisk : {false, true}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (fullDisk ? ", full disk" : ""));
      std::string shared = openDirectory(dir, (std::string("shared") + (unnamed ? "u" : "n") +
                                               (fullDisk ? "f" : "")).c_str(), 02775, kShared);
      std::string path = shared + "/team.sym";
      ScratchDir::write(path, old);
      ASSERT_EQ(::chown(path.c_str(), kOtherUser, kShared), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
      const std::string bytes(fullDisk ? 200000 : 5, 'n');
      int status = runUnprivileged([&] {
        auto save = [&] { return detail::writeFileAtomic(path, bytes, unnamed); };
        rfsym::platform::SaveResult r;
        if (fullDisk)
          runWithFileSizeLimit(4096, [&] { r = save(); return 0; });
        else
          r = save();
        // A full disk may stop the save before it finds out.
        return r.status == rfsym::platform::SaveStatus::kNotReplaced ||
                       (fullDisk && r.status == rfsym::platform::SaveStatus::kFailed)
                   ? 1
                   : 0;
      });
      EXPECT_EQ(status, 1) << "refused as a file that cannot be replaced whole";
      EXPECT_EQ(ScratchDir::read(path), old);
      EXPECT_EQ(ownerOf(path).uid, kOtherUser);
      EXPECT_EQ(modeOf(path), 0664u);
      EXPECT_EQ(ScratchDir::listingOf(shared), "team.sym\n") << "no copy stays";
    }
  }
}

// Saves of the unprivileged user's own files in the two kinds of shared
// directory: a sticky one anyone may write, and a setgid one of a group.
TEST(SaveKeeps, TheOwnFileOfAnUnprivilegedUserInSharedDirectories) {
  if (::geteuid() != 0) GTEST_SKIP() << "shared directories of root need root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct Shared {
    const char* name;
    mode_t mode;
  } kinds[] = {{"sticky", 01777}, {"setgid", 02775}};
  for (const Shared& kind : kinds) {
    for (bool unnamed : kWays) {
      SCOPED_TRACE(std::string(kind.name) + (unnamed ? ", unnamed" : ", named"));
      std::string shared = openDirectory(dir, (std::string(kind.name) + (unnamed ? "u" : "n")).c_str(),
                                         kind.mode, kShared);
      std::string path = shared + "/mine.sym";
      ScratchDir::write(path, "old\r\n");
      ASSERT_EQ(::chown(path.c_str(), 65534, kShared), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      int written = runUnprivileged(
          [&] { return detail::writeFileAtomic(path, "new\r\n", unnamed) ? 1 : 0; });
      EXPECT_EQ(written, 1);
      EXPECT_EQ(ScratchDir::read(path), "new\r\n");
      EXPECT_EQ(ownerOf(path).uid, 65534u);
      EXPECT_EQ(ownerOf(path).gid, kShared);
      EXPECT_EQ(modeOf(path), 0640u);
      EXPECT_EQ(ScratchDir::listingOf(shared), "mine.sym\n");
    }
  }
}

// A save killed while another user saved a file in the same shared
// directory left a copy that this user can neither open nor remove: it is
// in nobody's way.
TEST(SaveLeaves, AnotherUsersLeftoverInASharedDirectoryAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string shared = openDirectory(dir, "shared", 03777, kShared);
  std::string path = shared + "/team.sym";
  ScratchDir::write(path, "old\r\n");
  ASSERT_EQ(::chown(path.c_str(), 65534, kShared), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  const std::string others = leftoverPrefix(path) + "00000000000000aa";
  ScratchDir::write(others, "half a save of another user");
  ASSERT_EQ(::chown(others.c_str(), kOtherUser, kShared), 0);
  ASSERT_EQ(::chmod(others.c_str(), 0600), 0);
  for (bool unnamed : kWays) {
    SCOPED_TRACE(unnamed);
    int written = runUnprivileged(
        [&] { return detail::writeFileAtomic(path, "new\r\n", unnamed) ? 1 : 0; });
    EXPECT_EQ(written, 1);
    EXPECT_EQ(ScratchDir::read(path), "new\r\n");
    EXPECT_EQ(ScratchDir::read(others), "half a save of another user");
  }
}

// No permission bit to write: refused for root as for anyone else, though
// the directory would take a rename.
TEST(SaveRefuses, AFileWithoutWriteBitsForRootToo) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // None of these modes has a write bit. The kernel lets root write regardless, so the refusal
  // must come from the save reading the mode itself.
  for (mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0000}, mode_t{0555}}) {
    SCOPED_TRACE(mode);
    std::string path = dir.file("locked.sym");
    ScratchDir::write(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    for (bool unnamed : kWays) EXPECT_FALSE(detail::writeFileAtomic(path, "new\r\n", unnamed));
    EXPECT_EQ(ScratchDir::read(path), "old\r\n");
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(dir.listing(), "locked.sym\n");
    ::chmod(path.c_str(), 0600);
  }
}

TEST(SaveFollows, ADanglingLinkAndCreatesItsTarget) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0755), 0);
  for (bool unnamed : kWays) {
    SCOPED_TRACE(unnamed);
    // The chain runs from link.sym to data/hop.sym to data/model.sym. A link's text counts from
    // the directory that holds the link, so taking model.sym from the scratch directory would
    // create the file in the wrong place. The unlinks at the end leave the next round a dangling
    // chain again.
    std::string link = dir.file("link.sym");
    // Two links, the second one relative to its own directory.
    ASSERT_EQ(::symlink("data/hop.sym", link.c_str()), 0);
    ASSERT_EQ(::symlink("model.sym", dir.file("data/hop.sym").c_str()), 0);
    ASSERT_TRUE(detail::writeFileAtomic(link, "new\r\n", unnamed));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ScratchDir::read(dir.file("data/model.sym")), "new\r\n");
    EXPECT_EQ(ScratchDir::listingOf(dir.file("data")), "hop.sym\nmodel.sym\n");
    ::unlink(link.c_str());
    ::unlink(dir.file("data/hop.sym").c_str());
    ::unlink(dir.file("data/model.sym").c_str());
  }
}

TEST(SaveLeaves, NoCopyAndRemovesTheOneAKilledSaveLeft) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("model.sym");
  ScratchDir::write(path, "old\r\n");
  const std::string leftover = leftoverPrefix(path) + "0123456789abcdef";
  EXPECT_EQ(leftover.rfind(dir.path() + "/.rfsym-save.", 0), 0u);
  for (bool unnamed : kWays) {
    SCOPED_TRACE(unnamed);
    ScratchDir::write(leftover, "half a save");
    ASSERT_TRUE(detail::writeFileAtomic(path, "new\r\n", unnamed));
    EXPECT_EQ(dir.listing(), "model.sym\n");
  }
  // Every target has names of its own, a long name included.
  EXPECT_NE(leftoverPrefix(dir.file("a.sym")), leftoverPrefix(dir.file("b.sym")));
  EXPECT_LT(leftoverPrefix(dir.file(std::string(255, 'n'))).size(), dir.path().size() + 40);
}

// The temporary file of a save that runs is locked: another save neither
// removes it nor writes through it, and saves under a name of its own.
TEST(SaveLeaves, TheTemporaryFileOfARunningSaveAlone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("model.sym");
  ScratchDir::write(path, "old\r\n");
  const std::string running = leftoverPrefix(path) + "0123456789abcdef";
  ScratchDir::write(running, "being written");
  int fd = ::open(running.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  for (bool unnamed : kWays) EXPECT_TRUE(detail::writeFileAtomic(path, "new\r\n", unnamed));
  EXPECT_EQ(ScratchDir::read(running), "being written");
  EXPECT_EQ(ScratchDir::read(path), "new\r\n");
  ::close(fd);
}

// ---- Saving among other users ---------------------------------------------

// A link in a sticky world-writable directory is followed only when it
// belongs to the saver or to the directory's owner, as the system's own
// rule for such links has it; anyone may plant one there.
TEST(SaveFollows, ALinkInAStickyDirectoryOnlyWhenTheSaverOrTheDirectorysOwnerMadeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string vault = openDirectory(dir, "vault", 0700, 0);  // root's, closed to others
  const std::string victim = vault + "/victim.conf";
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool asRoot;  // else as the unprivileged user
    bool followed;
  } cases[] = {
      {"another user's link, root saves", 01777, 0, kOtherUser, true, false},
      {"another user's link, a user saves", 01777, 0, kOtherUser, false, false},
      {"the saver's own link", 01777, 0, 0, true, true},
      {"the directory owner's link", 01777, kOtherUser, kOtherUser, true, true},
      {"a sticky directory others cannot write", 01755, 0, kOtherUser, true, true},
      {"a world-writable directory that is not sticky", 0777, 0, kOtherUser, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir::write(victim, "secret=1\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);  // writable, were the link followed
    std::string shared = openDirectory(dir, ("shared" + std::to_string(n++)).c_str(), c.dirMode, 0);
    ASSERT_EQ(::chown(shared.c_str(), c.dirOwner, 0), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.dirMode), 0);
    std::string link = shared + "/model3.sym";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    ASSERT_EQ(::chmod(vault.c_str(), c.asRoot ? 0700 : 0777), 0);
    auto save = [&] { return writeTextFileAtomic(link, "a=1\n") ? 1 : 0; };
    int written = c.asRoot ? save() : runUnprivileged(save);
    EXPECT_EQ(written, c.followed ? 1 : 0);
    EXPECT_EQ(ScratchDir::read(victim), c.followed ? "a=1\r\n" : "secret=1\n");
    struct stat st {};
    EXPECT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ::chmod(vault.c_str(), 0700);
  }
}

// What a file's owner set beyond its mode: an access list entry for one
// more user and an extended attribute.  The group's own bits stay r--: the
// mask that the mode's group bits show is no grant to the group.
TEST(SaveKeeps, TheAccessListAndTheExtendedAttributes) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("acl.sym");
  for (bool unnamed : kWays) {
    SCOPED_TRACE(unnamed);
    ScratchDir::write(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    acl_t given = ::acl_from_text("u::rw-,u:4242:rw-,g::r--,m::rw-,o::---");
    ASSERT_NE(given, nullptr);
    int set = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, given);
    ::acl_free(given);
    if (set != 0) GTEST_SKIP() << "the file system here takes no access lists";
    if (::setxattr(path.c_str(), "user.origin", "lab", 3, 0) != 0)
      GTEST_SKIP() << "the file system here takes no user attributes";
    const std::string before = aclText(path);
    ASSERT_TRUE(detail::writeFileAtomic(path, "new\r\n", unnamed));
    EXPECT_EQ(ScratchDir::read(path), "new\r\n");
    EXPECT_EQ(aclText(path), before);
    EXPECT_NE(aclText(path).find("group::r--"), std::string::npos) << aclText(path);
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 3);
    EXPECT_STREQ(value, "lab");
    EXPECT_EQ(dir.listing(), "acl.sym\n");
  }
}

// The names anyone could work out beside a target: the lock file's, and
// those of a scheme that named copies after the saver's user id and a hash
// of the target's name.  Whatever stands under them, owned by another user
// in a shared directory, a save goes through.
std::vector<std::string> guessableNames(const std::string& target) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : target.substr(target.rfind('/') + 1)) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  const std::string dir = target.substr(0, target.rfind('/'));
  return {rfsym::platform::detail::lockName(target), dir + "/.rfsym-save.0." + hex,
          dir + "/.rfsym-save.65534." + hex};
}

TEST(SaveSucceeds, WhateverAnotherUserPlantedUnderANameBesideTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string victim = dir.file("victim");
  ScratchDir::write(victim, "keep\n");
  const char* kinds[] = {"regular file", "link", "FIFO", "directory", "mode 000", "open mode 0666"};
  int n = 0;
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string shared = openDirectory(dir, ("shared" + std::to_string(n++)).c_str(), 01777, 0);
    const std::string path = shared + "/model.sym";
    ScratchDir::write(path, "old\r\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, kShared), 0);
    std::vector<int> held;  // the planter holds a lock on what it can
    for (const std::string& name : guessableNames(path)) {
      const std::string k = kind;
      if (k == "link") {
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
      } else if (k == "FIFO") {
        ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
      } else if (k == "directory") {
        ASSERT_EQ(::mkdir(name.c_str(), 0777), 0);
      } else {
        ScratchDir::write(name, "");
        ASSERT_EQ(::chmod(name.c_str(), k == "mode 000" ? 0 : 0666), 0);
        int fd = ::open(name.c_str(), O_RDONLY);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) held.push_back(fd);
      }
      ASSERT_EQ(::lchown(name.c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string listing = ScratchDir::listingOf(shared);
    for (bool unnamed : kWays) {
      auto save = [&] { return detail::writeFileAtomic(path, "new\r\n", unnamed) ? 1 : 0; };
      EXPECT_EQ(runUnprivileged(save), 1) << "as the file's owner";
      EXPECT_EQ(save(), 1) << "as root";
    }
    EXPECT_EQ(ScratchDir::read(path), "new\r\n");
    EXPECT_EQ(ScratchDir::listingOf(shared), listing) << "what was planted stays, nothing is added";
    EXPECT_EQ(ScratchDir::read(victim), "keep\n");
    for (int fd : held) ::close(fd);
  }
}

// A save of root's killed while it held the lock of a user's file: its lock
// file belongs to the file's owner, whose next save takes it and clears it.
TEST(SaveLeaves, NoLockFileOfAKilledSaveOfRootInTheOwnersWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string home = openDirectory(dir, "home", 0755, kShared);
  ASSERT_EQ(::chown(home.c_str(), 65534, kShared), 0);
  const std::string path = home + "/model.sym";
  ScratchDir::write(path, "old\r\n");
  ASSERT_EQ(::chown(path.c_str(), 65534, kShared), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {  // takes the lock and dies holding it
    rfsym::platform::SaveLock lock;
    ::_exit(lock.take(path, 0) && lock.held() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_EQ(status, 0);
  ASSERT_NE(ScratchDir::listingOf(home), "model.sym\n") << "the lock file stayed";
  EXPECT_EQ(runUnprivileged([&] { return writeTextFileAtomic(path, "new\n") ? 1 : 0; }), 1);
  EXPECT_EQ(ScratchDir::read(path), "new\r\n");
  EXPECT_EQ(ScratchDir::listingOf(home), "model.sym\n");
}

// Processes of one user saving one file at once, as two editors would:
// every save succeeds and the file is always one of theirs, whole.
TEST(SaveSucceeds, ForEveryProcessSavingOneFileAtOnce) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("both.sym");
  const std::string texts[] = {std::string(3000, 'a') + "\n", std::string(2000, 'b') + "\n"};
  auto inChildren = [&](int saves, bool removeFirst) {
    int failed = 0;
    for (int round = 0; round < (removeFirst ? 25 : 1); ++round) {
      if (removeFirst) ::unlink(path.c_str());
      int go[2];
      EXPECT_EQ(::pipe(go), 0);
      pid_t children[2];
      for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        if (children[c] == 0) {
          char byte;
          ::close(go[1]);
          if (::read(go[0], &byte, 1) != 0) ::_exit(255);  // waits for the start
          int lost = 0;
          for (int i = 0; i < saves; ++i) {
            rfsym::platform::SaveResult r = writeTextFileAtomic(path, texts[c]);
            if (!r) std::fprintf(stderr, "save failed: %s\n", r.reason().c_str());
            lost += r ? 0 : 1;
          }
          ::_exit(lost > 254 ? 254 : lost);
        }
      }
      ::close(go[0]);
      ::close(go[1]);  // both start now
      for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failed += WIFEXITED(status) ? WEXITSTATUS(status) : 255;
      }
      std::string now = ScratchDir::read(path);
      std::string back;
      textModeDecode(now, back);
      EXPECT_TRUE(back == texts[0] || back == texts[1]) << now.size() << " bytes";
    }
    return failed;
  };
  EXPECT_EQ(inChildren(100, false), 0) << "saves of an existing file failed";
  EXPECT_EQ(inChildren(1, true), 0) << "first saves that made the file failed";
  EXPECT_EQ(dir.listing(), "both.sym\n");
}

// The holder lets the lock go just after the next saver opened its file:
// the file the saver holds is no lock any more, and the saver must take
// the one that comes next, not go ahead without any.
TEST(SaveLock, TheLockFileRemovedAsItIsOpenedLeadsToTheNextOne) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("model.sym");
  ScratchDir::write(path, "a=1\r\n");
  static rfsym::platform::SaveLock* holder = nullptr;
  rfsym::platform::SaveLock first;
  ASSERT_TRUE(first.take(path, 0));
  ASSERT_TRUE(first.held());
  holder = &first;
  detail::afterLockFileOpened = [] {
    if (holder) holder->release();
    holder = nullptr;
  };
  rfsym::platform::SaveLock next;
  rfsym::platform::SaveResult r = next.take(path, 1000);
  detail::afterLockFileOpened = nullptr;
  EXPECT_EQ(holder, nullptr) << "the holder was let go as the lock file was opened";
  EXPECT_FALSE(first.held());
  ASSERT_TRUE(r) << r.reason();
  EXPECT_TRUE(next.held()) << "the save would go ahead without the lock";
  rfsym::platform::SaveLock third;  // the lock is really held: another save waits in vain
  rfsym::platform::SaveResult waited = third.take(path, 50);
  EXPECT_FALSE(waited);
  EXPECT_EQ(waited.error, EWOULDBLOCK);
  next.release();
  EXPECT_EQ(dir.listing(), "model.sym\n");
}

// Read-change-writes of one file by processes at once, each under the
// file's lock, with holds as short as they come: the lock file is removed
// by one holder after another while the next savers open it.  Every take
// must hold the lock, and every change must land.
TEST(SaveLock, EveryTakeHoldsTheLockWhileOthersComeAndGo) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("count.sym");
  ScratchDir::write(path, "0\n");
  constexpr int kProcesses = 8;
  constexpr int kChanges = 400;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[kProcesses];
  for (pid_t& child : children) {
    child = ::fork();
    if (child == 0) {
      char byte;
      ::close(go[1]);
      if (::read(go[0], &byte, 1) != 0) ::_exit(255);  // waits for the start
      int faults = 0;
      for (int i = 0; i < kChanges; ++i) {
        rfsym::platform::SaveLock lock;
        rfsym::platform::SaveResult r = lock.take(path, rfsym::platform::kSaveLockWaitMs);
        if (!r || !lock.held()) {
          std::fprintf(stderr, "take %d: %s, held %d\n", i, r.reason().c_str(), lock.held() ? 1 : 0);
          ++faults;
          continue;
        }
        long count = std::stol(ScratchDir::read(path));
        if (!rfsym::platform::writeFileLocked(lock, std::to_string(count + 1) + "\n")) ++faults;
      }
      ::_exit(faults > 254 ? 254 : faults);
    }
    ASSERT_GE(child, 0);
  }
  ::close(go[0]);
  ::close(go[1]);  // all start now
  int faults = 0;
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    faults += WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }
  EXPECT_EQ(faults, 0) << "takes without the lock, or saves that failed";
  EXPECT_EQ(ScratchDir::read(path), std::to_string(kProcesses * kChanges) + "\n");
  EXPECT_EQ(dir.listing(), "count.sym\n");
}

}  // namespace save
