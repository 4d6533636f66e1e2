// The message-file loader: round trip of a built image, bounded copies,
// refusal of corrupt and truncated images and files, the directories
// searched, and the conversion check against caller signatures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/msg/msg.h"

namespace {

using namespace zmsg;

// Builds message images in memory, damages them in chosen ways and checks that the loader accepts
// only intact ones. The first tests work on one three-message image, opened from memory or written
// to temporary directories. Edits go through putU32 and then reseal, so a refusal comes from the
// structure and not from a stale checksum. Later tests cover the directory search under changed
// environment variables, and the match between printf-style texts and signature strings with one
// letter per argument.
std::vector<char> sampleImage() {
  return msgBuildImage("QU2", "us",
                       {{146, "Unable to allocate memory\n"}, {591, "Unable to allocate %s bytes\n"}, {750, ""}});
}

// Stores the low byte first whatever the host's byte order: 100 becomes 64 00 00 00 in hex. There
// is no bounds check, so at + 4 must not exceed the image size.
void putU32(std::vector<char> &img, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Re-seals an edited image so that only the structural checks can refuse it.
void reseal(std::vector<char> &img) {
  // Has to follow the last edit, because a byte changed afterwards makes the stored checksum stale
  // again.
  putU32(img, 24, msgImageChecksum(img.data(), img.size()));
}

// Owns a fresh directory and the files made through write(). The destructor deletes just those
// recorded names, and rmdir fails on a directory that still holds anything else. An empty path_
// means creation failed, so tests assert on path() before using it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/msgtestXXXXXX";
    const char *d = mkdtemp(tmpl);
    path_ = d ? d : "";
  }
  ~TempDir() {
    if (!path_.empty()) {
      for (const std::string &f : files_) std::remove((path_ + "/" + f).c_str());
      ::rmdir(path_.c_str());
    }
  }
  const std::string &path() const { return path_; }
  std::string write(const std::string &name, const std::vector<char> &bytes) {
    // Recorded before the file is opened, so a partly written file is still removed. A repeated
    // name only makes the second remove fail.
    files_.push_back(name);
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream closes as the function returns, so the bytes are flushed before the caller opens
    // the file.
    return path_ + "/" + name;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

TEST(MsgLoader, RoundTripOfABuiltImage) {
  const std::vector<char> img = sampleImage();
  ASSERT_FALSE(img.empty());
  MessageHandle h;
  ASSERT_EQ(msgOpenImage(h, img.data(), img.size()), Status::ok);
  EXPECT_EQ(h.status, Status::ok);
  EXPECT_EQ(h.facility, "QU2");
  EXPECT_EQ(h.language, "us");
  EXPECT_STREQ(msgText(h, 591), "Unable to allocate %s bytes\n");
  EXPECT_STREQ(msgText(h, 750), "");
  EXPECT_EQ(msgText(h, 147), nullptr);
  EXPECT_EQ(msgText(h, 0), nullptr);
  EXPECT_EQ(msgText(h, 99999), nullptr);

  char buf[64];
  // The result counts the text without its NUL, so 26 characters need a buffer of 27.
  EXPECT_EQ(msgGet(h, 146, buf, sizeof buf), 26);
  EXPECT_STREQ(buf, "Unable to allocate memory\n");
  EXPECT_EQ(msgGet(h, 146, buf, 26), kMsgNoRoom);  // one byte short of the NUL
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(msgGet(h, 147, buf, sizeof buf), kMsgMissing);

  // Closing must also drop the texts: number 146 was found above and has to be missing from here
  // on.
  msgClose(h);
  EXPECT_EQ(h.status, Status::notOpen);
  EXPECT_EQ(msgText(h, 146), nullptr);
  EXPECT_EQ(msgGet(h, 146, buf, sizeof buf), kMsgMissing);
}

TEST(MsgLoader, BuilderRefusesWhatTheLoaderWouldRefuse) {
  EXPECT_TRUE(msgBuildImage("QU2", "us", {{2, "b"}, {1, "a"}}).empty());
  EXPECT_TRUE(msgBuildImage("QU2", "us", {{1, "a"}, {1, "b"}}).empty());
  // The explicit length 3 keeps the NUL inside the string; built from the bare literal it would
  // end after "a" and be a valid text.
  EXPECT_TRUE(msgBuildImage("QU2", "us", {{1, std::string("a\0b", 3)}}).empty());
  EXPECT_TRUE(msgBuildImage("QUXX", "us", {}).empty());
  EXPECT_TRUE(msgBuildImage("Q/2", "us", {}).empty());
  // An empty message list is valid, unlike the refused calls above: the image opens and lookups
  // simply find nothing.
  const std::vector<char> empty = msgBuildImage("CPY", "us", {});
  MessageHandle h;
  ASSERT_EQ(msgOpenImage(h, empty.data(), empty.size()), Status::ok);
  EXPECT_EQ(msgText(h, 1), nullptr);
}

TEST(MsgLoader, EveryTruncationAndEverySingleByteChangeIsRefused) {
  const std::vector<char> img = sampleImage();
  MessageHandle h;
  for (std::size_t n = 0; n < img.size(); ++n) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<char> cut(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(n));
    // At n = 0 the vector is empty and data() may be null, so the loader has to judge the size
    // before it reads.
    EXPECT_EQ(msgOpenImage(h, cut.data(), cut.size()), Status::corrupt) << "truncated to " << n;
    EXPECT_EQ(msgText(h, 146), nullptr);
  }
  for (std::size_t i = 0; i < img.size(); ++i) {
    std::vector<char> bad = img;
    // Flipping the lowest bit changes the byte whatever its value, so no position is tested with
    // an unchanged image.
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    EXPECT_EQ(msgOpenImage(h, bad.data(), bad.size()), Status::corrupt) << "byte " << i << " changed";
  }
}

TEST(MsgLoader, IndexBoundsAreCheckedEvenWithAValidChecksum) {
  const std::vector<char> img = sampleImage();
  // As the edits below use it, an index entry holds the message number at +0, the text offset at
  // +4 and the length at +8.
  const std::size_t entry0 = kHeaderSize, entry1 = kHeaderSize + kEntrySize;
  struct Edit {
    const char *name;
    std::size_t at;
    std::uint32_t value;
  };
  // Two rows aim at 32-bit arithmetic. With offset 0xFFFFFFFF and the second text's length 28, a
  // 32-bit sum wraps to 27 and would look in range. With length 25 the first text would end on its
  // line feed, where a NUL is required.
  const Edit edits[] = {
      {"length past the end", entry0 + 8, 0xFFFFFFF0u},
      {"offset past the end", entry1 + 4, static_cast<std::uint32_t>(img.size() + 100)},
      {"offset into the index", entry0 + 4, static_cast<std::uint32_t>(kHeaderSize)},
      {"offset wraps", entry1 + 4, 0xFFFFFFFFu},
      {"numbers out of order", entry1, 100},
      {"count too large", 12, 1000000},
      {"count smaller than the texts", 12, 2},
      {"stated size differs", 8, static_cast<std::uint32_t>(img.size() - 1)},
      {"length one short (text would hold no NUL)", entry0 + 8, 25},
      {"reserved word set", 28, 1},
      {"version", 4, 2},
  };
  MessageHandle h;
  for (const Edit &e : edits) {
    // Starts from the good image again, so one row's damage can't cause the refusal expected of
    // the next.
    std::vector<char> bad = img;
    putU32(bad, e.at, e.value);
    reseal(bad);
    EXPECT_EQ(msgOpenImage(h, bad.data(), bad.size()), Status::corrupt) << e.name;
  }
  // A NUL planted inside a text.
  std::vector<char> bad = img;
  const std::size_t text0 = kHeaderSize + 3 * kEntrySize;
  // The texts start right after the three index entries, so this overwrites the "b" of "Unable"
  // while the stored length stays 26.
  bad[text0 + 3] = '\0';
  reseal(bad);
  EXPECT_EQ(msgOpenImage(h, bad.data(), bad.size()), Status::corrupt);
}

TEST(MsgLoader, FilesAreFoundInTheGivenDirectoriesAndRefusedWhenDamaged) {
  TempDir a, b;
  ASSERT_FALSE(a.path().empty());
  ASSERT_FALSE(b.path().empty());
  const std::vector<char> img = sampleImage();
  b.write("qu2us.msb", img);

  MessageHandle h;
  EXPECT_EQ(msgOpenIn(h, a.path(), "QU2", "us"), Status::notFound);
  // Even when nothing is found, the handle names the file that was tried, with the facility in
  // lower case.
  EXPECT_EQ(h.path, a.path() + "/qu2us.msb");
  // The doubled colon leaves an empty element in the list, which must not end the search before
  // the second directory.
  ASSERT_EQ(msgOpenIn(h, a.path() + "::" + b.path(), "QU2", "us"), Status::ok);
  EXPECT_EQ(h.path, b.path() + "/qu2us.msb");
  EXPECT_STREQ(msgText(h, 591), "Unable to allocate %s bytes\n");

  // A truncated file in the first directory is refused, not skipped over.
  a.write("qu2us.msb", std::vector<char>(img.begin(), img.end() - 5));
  EXPECT_EQ(msgOpenIn(h, a.path() + ":" + b.path(), "QU2", "us"), Status::corrupt);
  // The handle held this text after the successful open above, so a failed open must not leave the
  // old messages reachable.
  EXPECT_EQ(msgText(h, 591), nullptr);

  EXPECT_EQ(msgOpenIn(h, b.path(), "QU2/../x", "us"), Status::badArgument);
  EXPECT_EQ(msgOpenFile(h, b.path()), Status::ioError);  // a directory
}

TEST(MsgLoader, SearchOrderFollowsTheEnvironment) {
  const char *savedPath = std::getenv("QUILLET_MESG_PATH");
  const char *savedHome = std::getenv("ZENDAL_HOME");
  // Copied because setenv may invalidate what getenv returned. Afterwards the saved pointers serve
  // only to tell whether a variable was set.
  const std::string keepPath = savedPath ? savedPath : "", keepHome = savedHome ? savedHome : "";

  setenv("QUILLET_MESG_PATH", "/one:/two", 1);
  setenv("ZENDAL_HOME", "/zh", 1);
  // A set path replaces the defaults completely: /zh does not appear although ZENDAL_HOME is set.
  EXPECT_EQ(msgSearchDirectories("Quillet"), (std::vector<std::string>{"/one", "/two"}));

  unsetenv("QUILLET_MESG_PATH");
  std::vector<std::string> dirs = msgSearchDirectories("Quillet");
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], "/zh/quillet/mesg");
  EXPECT_NE(dirs[1].find("msg"), std::string::npos);  // the build tree's directory follows

  unsetenv("ZENDAL_HOME");
  dirs = msgSearchDirectories("Quillet");
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(dirs[0].find("/zh"), std::string::npos);

  // Both variables are unset by now, so one that was unset at the start needs no action.
  if (savedPath) setenv("QUILLET_MESG_PATH", keepPath.c_str(), 1);
  if (savedHome) setenv("ZENDAL_HOME", keepHome.c_str(), 1);
  EXPECT_EQ(msgFileName("QU1", "us"), "qu1us.msb");
  EXPECT_EQ(msgFileName("", "us"), "");
}

TEST(MsgFormat, TextsMustFitTheCallersSignature) {
  struct Row {
    const char *text;
    const char *sig;
    bool fits;
  };
  // A star takes an int argument of its own before the value it modifies, so "%.*s" needs "ds" and
  // "%*.*s" needs "dds". "%%" takes none.
  const Row rows[] = {
      {"plain text\n", "-", true},
      {"100%% sure\n", "", true},
      {"%s has %d rows\n", "sd", true},
      {"%s only\n", "sd", true},          // trailing arguments may go unused
      {"%d rows\n", "s", false},          // an int read where a text is passed
      {"%s and %s\n", "s", false},        // more conversions than arguments
      {"%.*s\n", "ds", true},
      {"%*.*s\n", "dds", true},
      {"%.*s\n", "s", false},
      {"%u %x %c %05d %-3i\n", "ddddd", true},
      {"%ld %lld %zu %g\n", "lqzf", true},
      {"%ld\n", "d", false},
      {"%n\n", "d", false},
      {"%p\n", "s", false},
      {"%1$s\n", "s", false},
      {"%ls\n", "s", false},
      {"%Lf\n", "f", false},
      {"%jd\n", "d", false},
      {"%y\n", "d", false},
      {"ends with %", "d", false},
      {"%s\n", "x", false},               // a bad letter in the signature
  };
  for (const Row &r : rows) {
    FormatError err;
    EXPECT_EQ(msgFormatFits(r.text, r.sig, &err), r.fits) << r.text << " with " << r.sig << ": " << err.reason;
    if (!r.fits) {
      EXPECT_FALSE(err.reason.empty()) << r.text;
    }
  }
  std::string sig;
  ASSERT_TRUE(msgFormatSignature("%s%s%s%s%.*s%s", sig, nullptr));
  // Six conversions give seven letters, because the star in the fifth adds a "d" before its "s".
  EXPECT_EQ(sig, "ssssdss");
  FormatError err;
  EXPECT_FALSE(msgFormatFits("ok %d then %n", "dd", &err));
  // The offset points at the percent sign of the refused conversion: "ok %d then " is 11
  // characters long.
  EXPECT_EQ(err.offset, 11u);
}

}  // namespace
