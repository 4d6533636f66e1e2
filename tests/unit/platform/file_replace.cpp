// The replacing write of the file layer and its failures under the
// I/O-failure road of the test builds: the old file survives every failed
// write, sync and rename, nothing is left beside it, and a file that lost
// bytes to a failed write never closes as success.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/file/file.h"
#include "platform/file/io_fault.h"

using namespace zfile;

namespace {

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/zfile_replace_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    layer_ = fileInit("quillet", "quilletic", nullptr, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override
  {
#ifdef ZENDAL_TEST_HOOKS
    ioFaultArm(0, IoKind::kWrite, true);
#endif
    fileTerminate(layer_);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string &leaf) const { return dir_ + "/" + leaf; }
  void put(const std::string &leaf, const std::string &content) const
  {
    std::ofstream(path(leaf), std::ios::binary) << content;
  }
  std::string get(const std::string &leaf) const
  {
    std::ifstream in(path(leaf), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::set<std::string> leaves() const
  {
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir_))
      out.insert(e.path().filename().string());
    return out;
  }

  // Writes `text` to the leaf through a replacing open (or a plain one);
  // the close's result.
  int write(const std::string &leaf, const std::string &text, bool replacing, size_t buffer = 64)
  {
    int status = kFileOk;
    FileName *name = fileMakeName(layer_, path(leaf), nullptr, &status);
    EXPECT_NE(name, nullptr);
    File *file = fileNewHandle(layer_, name, kModeWriteReplace, kDirWrite, buffer, &status);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(replacing ? fileOpenReplacing(file) : fileOpen(file), kFileOk);
    for (char c : text)
      fileWrite(file, &c, 1);
    int closed = fileClose(file);
    int error = errno;
    fileFreeName(name);
    errno = error;
    return closed;
  }

  std::string dir_;
  FileLayer *layer_ = nullptr;
};

// The road of the failures exists in the test builds only.
#ifdef ZENDAL_TEST_HOOKS

TEST_F(FileReplace, AFailedWriteSyncOrRenameLeavesTheOldFileWhole)
{
  struct Case {
    const char *what;
    IoKind kind;
    long n;
    int error;
  };
  const Case cases[] = {
      {"first write", IoKind::kWrite, 1, ENOSPC},
      {"a later write", IoKind::kWrite, 3, ENOSPC},
      {"sync", IoKind::kSync, 1, EIO},
      {"rename", IoKind::kRename, 1, EACCES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    put("keep.sql", "old text\n");
    ioFaultArm(c.n, c.kind, false);
    // 300 bytes through a 64-byte buffer: several writes.
    EXPECT_EQ(write("keep.sql", std::string(300, 'n'), true), kFileOsError);
    EXPECT_EQ(errno, c.error);
    EXPECT_TRUE(ioFaultHappened());
    EXPECT_EQ(get("keep.sql"), "old text\n");
    EXPECT_EQ(leaves(), std::set<std::string>{"keep.sql"}) << "nothing is left beside it";
  }
}

#endif

TEST_F(FileReplace, AWholeWriteReplacesTheFileAndKeepsItsPermissions)
{
  put("keep.sql", "old text\n");
  ASSERT_EQ(::chmod(path("keep.sql").c_str(), 0640), 0);
  EXPECT_EQ(write("keep.sql", "new text\n", true), kFileOk);
  EXPECT_EQ(get("keep.sql"), "new text\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("keep.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A new file is made as a plain open makes it.
  EXPECT_EQ(write("fresh.sql", "x\n", true), kFileOk);
  EXPECT_EQ(get("fresh.sql"), "x\n");
  EXPECT_EQ(leaves(), (std::set<std::string>{"fresh.sql", "keep.sql"}));
}

TEST_F(FileReplace, ALinkIsWrittenThroughNotReplaced)
{
  put("target.sql", "old\n");
  ASSERT_EQ(::symlink("target.sql", path("link.sql").c_str()), 0);
  EXPECT_EQ(write("link.sql", "new\n", true), kFileOk);
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.sql")));
  EXPECT_EQ(get("target.sql"), "new\n");
}

TEST_F(FileReplace, AFileWeMayNotWriteIsRefusedAsAnOpenRefusesIt)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "the superuser may write any file";
  put("ro.sql", "old\n");
  ASSERT_EQ(::chmod(path("ro.sql").c_str(), 0444), 0);
  int status = kFileOk;
  FileName *name = fileMakeName(layer_, path("ro.sql"), nullptr, &status);
  File *file = fileNewHandle(layer_, name, kModeWriteReplace, kDirWrite, 0, &status);
  EXPECT_EQ(fileOpenReplacing(file), kFileOsError);
  EXPECT_EQ(fileLastOsError(file), EACCES);
  fileClose(file);
  fileFreeName(name);
  EXPECT_EQ(get("ro.sql"), "old\n");
}

TEST_F(FileReplace, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner)
{
  put("theirs.sql", "old\n");
  if (::chown(path("theirs.sql").c_str(), 4242, 4242) != 0)
    GTEST_SKIP() << "only the superuser may give a file away";
  EXPECT_EQ(write("theirs.sql", "new\n", true), kFileOk);
  EXPECT_EQ(get("theirs.sql"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("theirs.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
}

#ifdef ZENDAL_TEST_HOOKS

TEST_F(FileReplace, AFileThatLostBytesNeverClosesAsSuccess)
{
  // The second of several buffer drains fails; the writes after it go
  // into the buffer and out again, and only the close can tell.
  ioFaultArm(2, IoKind::kWrite, false);
  EXPECT_EQ(write("plain.txt", std::string(200, 'p'), false, 16), kFileOsError);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_LT(get("plain.txt").size(), 200u);
}

TEST_F(FileReplace, TheStandardFilesNeverDrawFromTheCount)
{
  ioFaultArm(1, IoKind::kWrite, false);
  EXPECT_EQ(fileWrite(fileStderr(layer_), "", 0), kFileOk);
  EXPECT_EQ(fileWrite(fileStdout(layer_), "\n", 1), kFileOk);
  EXPECT_EQ(fileFlush(fileStdout(layer_)), kFileOk);
  EXPECT_FALSE(ioFaultHappened());
}

#endif

}  // namespace
