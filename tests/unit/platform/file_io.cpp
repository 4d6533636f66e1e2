// Files of the file layer: line and key reads, buffered writes and their
// failure statuses, open modes (the open that never waits and the facts of a
// descriptor among them), the standard files and the OS streams.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/file.h"

using namespace zfile;

namespace {

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/zfile_io_XXXXXX";
    // mkdtemp fills in the X's in place, so the template must be a writable array. The name is
    // copied to dir_ only after that.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    layer_ = fileInit("quillet", "quilletic", nullptr, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override
  {
    fileTerminate(layer_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string path(const std::string &leaf) const { return dir_ + "/" + leaf; }

  void put(const std::string &leaf, const std::string &content) const
  {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // following open sees the whole content.
    std::ofstream(path(leaf), std::ios::binary) << content;
  }
  std::string get(const std::string &leaf) const
  {
    std::ifstream in(path(leaf), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // An open file over a full name (not a leaf); the name object is kept for
  // the file's life and released in close().
  struct Opened {
    // A non-null file does not mean that the open worked: when fileOpen fails the object still
    // exists and has to be closed. The status tells the two apart.
    FileName *name = nullptr;
    File *file = nullptr;
    int status = kFileOk;
  };
  // Runs the three steps name, handle and open, and stops at the first that fails, leaving that
  // step's status in the result. The null search path makes the name stand as given.
  Opened open(const std::string &full, uint32_t mode, uint32_t direction, size_t buffer = 57344)
  {
    Opened o;
    o.name = fileMakeName(layer_, full, nullptr, &o.status);
    if (o.name == nullptr)
      return o;
    o.file = fileNewHandle(layer_, o.name, mode, direction, buffer, &o.status);
    if (o.file == nullptr)
      return o;
    o.status = fileOpen(o.file);
    return o;
  }
  int close(Opened &o)
  {
    // The file goes before the name it was made from. The close status is worth checking after
    // writes, since it also reports bytes lost earlier.
    int r = fileClose(o.file);
    fileFreeName(o.name);
    o = Opened{};
    return r;
  }

  std::string dir_;
  FileLayer *layer_ = nullptr;
};

// What successive fileRead calls give: a piece of text, or a status.
struct Piece {
  // Holds 1 for text of whatever length, otherwise the status that fileRead gave.
  int result;
  std::string text;
};

// maxBytes must not exceed the 256 bytes of the local buffer. The final status is kept as a last
// piece without text, so a file of three lines gives four pieces. The guard stops a read that
// would not come to an end.
std::vector<Piece> readPieces(File *file, size_t maxBytes)
{
  std::vector<Piece> pieces;
  char buffer[256];
  for (int guard = 0; guard < 64; ++guard) {
    int n = fileRead(file, buffer, maxBytes);
    pieces.push_back({n > 0 ? 1 : n, n > 0 ? std::string(buffer, static_cast<size_t>(n)) : ""});
    if (n <= 0)
      break;
  }
  return pieces;
}

struct LineCase {
  const char *what;
  std::string content;
  // The limit passed to one fileRead call. It is independent of fileBuffer, the size of the buffer
  // inside the file object.
  size_t maxBytes;
  size_t fileBuffer;
  std::vector<std::string> lines;  // then end of file
};

TEST_F(FileIo, LineReadsGiveLinesPiecesAndEndOfFile)
{
  // A read stops at the newline or at the limit, whichever comes first. With a limit of 3,
  // "abcdefg" gives "abc", "def" and then "g" with its newline. If the limit is reached just
  // before the newline, as for "abc", the newline comes alone in the next piece. A 4-byte file
  // buffer does not split a line: the 11 bytes of "0123456789" and its newline arrive in one read
  // because the limit is 100.
  const LineCase cases[] = {
      {"plain and empty lines", "a\n\nbc\n", 10, 57344, {"a\n", "\n", "bc\n"}},
      {"long line in pieces", "abcdefg\nh\n", 3, 57344, {"abc", "def", "g\n", "h\n"}},
      {"last line without newline", "one\nlast", 10, 57344, {"one\n", "last"}},
      {"empty file", "", 10, 57344, {}},
      {"one byte at a time", "x\ny", 1, 57344, {"x", "\n", "y"}},
      {"line longer than the file buffer", "0123456789\nz\n", 100, 4, {"0123456789\n", "z\n"}},
      {"piece ends exactly at the newline", "abc\nd\n", 3, 57344, {"abc", "\n", "d\n"}},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.what);
    put("in.txt", c.content);
    Opened o = open(path("in.txt"), kModeRead, kDirReadLines, c.fileBuffer);
    ASSERT_EQ(o.status, kFileOk);
    std::vector<Piece> got = readPieces(o.file, c.maxBytes);
    // The extra piece is the end of file. This has to be an ASSERT because the loop below indexes
    // got by the expected lines.
    ASSERT_EQ(got.size(), c.lines.size() + 1);
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(got[i].text, c.lines[i]) << "line " << i;
    EXPECT_EQ(got.back().result, kFileEndOfFile);
    char b[4];
    EXPECT_EQ(fileRead(o.file, b, sizeof b), kFileEndOfFile) << "end of file stays";
    EXPECT_EQ(close(o), kFileOk);
  }
}

TEST_F(FileIo, KeyReadTakesOneByteAndLeavesTheRestOfAFile)
{
  put("keys", "xyz\n");
  Opened o = open(path("keys"), kModeRead, kDirRead);
  ASSERT_EQ(o.status, kFileOk);
  // The key read and the line read share one position in the file: after 'x' the line read
  // continues with "yz". At the end a key read gives the same status as a line read.
  EXPECT_EQ(fileReadKey(o.file), 'x');
  char b[16];
  int n = fileRead(o.file, b, sizeof b);
  EXPECT_EQ(std::string(b, n > 0 ? n : 0), "yz\n");
  EXPECT_EQ(fileReadKey(o.file), kFileEndOfFile);
  close(o);
}

TEST_F(FileIo, ReadsAndWritesRefuseTheWrongDirection)
{
  put("r", "line\n");
  Opened r = open(path("r"), kModeRead, kDirRead);
  ASSERT_EQ(r.status, kFileOk);
  // The file is open, but not for this direction, and the status for that is kFileNotOpen as well.
  EXPECT_EQ(fileWrite(r.file, "x", 1), kFileNotOpen);
  close(r);
  Opened w = open(path("w"), kModeWriteReplace, kDirWrite);
  ASSERT_EQ(w.status, kFileOk);
  char b[8];
  EXPECT_EQ(fileRead(w.file, b, sizeof b), kFileNotOpen);
  close(w);
}

// A read interrupted by a signal whose handler does not ask for restarts
// must be retried, not reported.
std::atomic<int> usr1Count{0};
// Without a handler the default action of SIGUSR1 would end the process. The count proves that the
// signal did arrive.
void onUsr1(int) { usr1Count++; }

TEST_F(FileIo, InterruptedReadIsRetried)
{
  struct sigaction act {}, old {};
  act.sa_handler = onUsr1;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: read(2) returns EINTR
  ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The /dev/fd name makes the layer open a descriptor of its own on the pipe, so the test still
  // closes both of its ends itself.
  Opened o = open("/dev/fd/" + std::to_string(fds[0]), kModeRead, kDirRead);
  ASSERT_EQ(o.status, kFileOk);
  pthread_t reader = pthread_self();
  // The first pause gives the main thread time to block in its read before the signal comes, and
  // the second gives it time to block again before the bytes arrive. The pipe is empty until then,
  // so a read that is not retried would have nothing to return.
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(fds[1], "late\n", 5), 5);
  });
  char b[16];
  int n = fileRead(o.file, b, sizeof b);
  helper.join();
  // The helper has been joined by now, so no signal can arrive after the old action is back.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(usr1Count.load(), 1);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::string(b, 5), "late\n");
  close(o);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(FileIo, WriteToAClosedPipeIsAnOsErrorAndNotFatal)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The file must be opened while fds[1] still exists, because the path refers to that number.
  // After the two closes below the pipe has no reader, and a write to it fails with EPIPE.
  Opened o = open("/dev/fd/" + std::to_string(fds[1]), kModeWriteCreate, kDirWrite);
  ASSERT_EQ(o.status, kFileOk);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(fileWrite(o.file, "lost\n", 5), kFileOk) << "buffered";
  // The write before this only filled the buffer, so the flush is the first to meet the broken
  // pipe. errno is looked at straight after it, before another call can change it.
  EXPECT_EQ(fileFlush(o.file), kFileOsError);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(fileLastOsError(o.file), EPIPE);
  EXPECT_EQ(fileFlush(o.file), kFileOk) << "the lost bytes are not written twice";
  // A write to a pipe without a reader also raises SIGPIPE, whose default action ends the process.
  // One left blocked and pending would strike as soon as it was unblocked, so none may remain.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the SIGPIPE was consumed";
  // The file lost bytes, so its close says so too, whoever looked at the flush.
  EXPECT_EQ(close(o), kFileOsError);
  EXPECT_EQ(errno, EPIPE);
}

TEST_F(FileIo, FullDeviceReportsTheErrorAtFlushAndClose)
{
  // The device /dev/full refuses written bytes with ENOSPC. With a 16-byte buffer the first 10
  // bytes fit; the next 10 would make 20, so the buffer has to go out and that write reports the
  // error. The following "abc" is accepted again, and the close still fails.
  Opened o = open("/dev/full", kModeWriteReplace, kDirWrite, 16);
  ASSERT_EQ(o.status, kFileOk);
  EXPECT_EQ(fileWrite(o.file, "0123456789", 10), kFileOk);
  EXPECT_EQ(fileWrite(o.file, "0123456789", 10), kFileOsError) << "the full buffer went out";
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(fileWrite(o.file, "abc", 3), kFileOk);
  EXPECT_EQ(close(o), kFileOsError);
}

TEST_F(FileIo, WritesOfAnySizeArriveWhole)
{
  Opened o = open(path("out"), kModeWriteReplace, kDirWrite, 8);
  ASSERT_EQ(o.status, kFileOk);
  std::string expected;
  // Against a buffer of 8 bytes, "abc" leaves room, "defgh" fills it exactly, the empty piece adds
  // nothing and the 16-byte piece is twice its size. The 70000 bytes after them are far larger
  // still.
  const std::string pieces[] = {"abc", "defgh", "", "0123456789abcdef", "z"};
  for (const std::string &p : pieces) {
    EXPECT_EQ(fileWrite(o.file, p.data(), p.size()), kFileOk);
    expected += p;
  }
  std::string big(70000, 'q');
  EXPECT_EQ(fileWrite(o.file, big.data(), big.size()), kFileOk);
  expected += big;
  EXPECT_EQ(close(o), kFileOk);
  // The content is compared after the close, since the last bytes may sit in the buffer until
  // then.
  EXPECT_EQ(get("out"), expected);
}

struct ModeCase {
  const char *what;
  bool exists;
  uint32_t mode;
  // The status expected from the open, not from the write or the close.
  int status;
  std::string after;  // content afterwards (when opened: after writing "new\n")
};

TEST_F(FileIo, OpenModesCreateReplaceAndAppend)
{
  // Create differs from replace only when the file exists: it keeps "old" and writes after it. It
  // differs from append only when the file is missing, where append fails and creates nothing.
  const ModeCase cases[] = {
      {"append to a missing file fails", false, kModeAppend, kFileOsError, ""},
      {"append keeps the old content", true, kModeAppend, kFileOk, "old\nnew\n"},
      {"create makes a missing file", false, kModeWriteCreate, kFileOk, "new\n"},
      {"create never destroys a file", true, kModeWriteCreate, kFileOk, "old\nnew\n"},
      {"replace makes a missing file", false, kModeWriteReplace, kFileOk, "new\n"},
      {"replace empties the file", true, kModeWriteReplace, kFileOk, "new\n"},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts without the file, whatever the row before left behind. The result is ignored
    // because the file may not be there.
    unlink(path("m").c_str());
    if (c.exists)
      put("m", "old\n");
    Opened o = open(path("m"), c.mode, kDirWrite);
    EXPECT_EQ(o.status, c.status);
    if (o.status == kFileOk)
      EXPECT_EQ(fileWrite(o.file, "new\n", 4), kFileOk);
    else
      EXPECT_EQ(errno, ENOENT);
    // The close gives kFileOk in both cases: an open that failed has lost no written bytes.
    EXPECT_EQ(close(o), kFileOk);
    struct stat st {};
    if (c.status == kFileOk)
      EXPECT_EQ(get("m"), c.after);
    else
      EXPECT_NE(stat(path("m").c_str(), &st), 0) << "nothing was created";
  }
}

TEST_F(FileIo, OpenRefusesMissingFilesDirectoriesAndMismatchedModes)
{
  Opened missing = open(path("none"), kModeRead, kDirRead);
  EXPECT_EQ(missing.status, kFileOsError);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(close(missing), kFileOk) << "an object that never opened closes";

  // A plain read-only open(2) accepts a directory, so this refusal takes a check beyond that call.
  Opened dir = open(dir_, kModeRead, kDirRead);
  EXPECT_EQ(dir.status, kFileOsError);
  EXPECT_EQ(errno, EISDIR);
  close(dir);

  FileName *name = fileMakeName(layer_, path("x"), nullptr, nullptr);
  ASSERT_NE(name, nullptr);
  // Reading goes with kDirRead or kDirReadLines and writing with kDirWrite. A pair that does not
  // match, or an unknown mode such as 1027, is refused when the handle is made: no object comes
  // back and there is nothing to close.
  const std::pair<uint32_t, uint32_t> bad[] = {
      {kModeRead, kDirWrite}, {kModeWriteReplace, kDirRead}, {kModeAppend, kDirReadLines}, {1027, kDirWrite}};
  for (auto [mode, direction] : bad) {
    int status = kFileOk;
    EXPECT_EQ(fileNewHandle(layer_, name, mode, direction, 0, &status), nullptr);
    EXPECT_EQ(status, kFileBadMode) << mode << "/" << direction;
  }
  fileFreeName(name);
}

// An open that must not wait: a FIFO without a writer opens at once, and
// what was opened is told by the descriptor (no regular file, its owner and
// permission bits); a regular file reads as usual.
TEST_F(FileIo, AnOpenThatNeverWaitsAndTheFactsOfTheDescriptor)
{
  // An ordinary read-only open of a FIFO waits until somebody opens it for writing. Nobody does
  // here, so an open that waits would hang the test.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  FileName *name = fileMakeName(layer_, path("fifo"), nullptr, nullptr);
  ASSERT_NE(name, nullptr);
  File *fifo = fileNewHandle(layer_, name, kModeRead, kDirReadLines, 0, nullptr);
  ASSERT_NE(fifo, nullptr);
  ASSERT_EQ(fileOpenNoWait(fifo), kFileOk);
  FileFacts facts;
  ASSERT_EQ(fileFacts(fifo, &facts), kFileOk);
  EXPECT_FALSE(facts.regular);
  EXPECT_EQ(facts.owner, static_cast<uint32_t>(geteuid()));
  EXPECT_EQ(facts.permissions, 0600u);
  EXPECT_EQ(fileClose(fifo), kFileOk);

  fileFreeName(name);

  put("f", "line\n");
  // The mode is set with chmod because the umask takes bits away from the mode a file is created
  // with.
  ASSERT_EQ(chmod(path("f").c_str(), 0640), 0);
  name = fileMakeName(layer_, path("f"), nullptr, nullptr);
  ASSERT_NE(name, nullptr);
  File *file = fileNewHandle(layer_, name, kModeRead, kDirReadLines, 0, nullptr);
  ASSERT_NE(file, nullptr);
  // Before the open there is no descriptor to ask. The failed query leaves the handle usable, as
  // the open that follows shows.
  ASSERT_EQ(fileFacts(file, &facts), kFileNotOpen);
  ASSERT_EQ(fileOpenNoWait(file), kFileOk);
  ASSERT_EQ(fileFacts(file, &facts), kFileOk);
  EXPECT_TRUE(facts.regular);
  EXPECT_EQ(facts.permissions, 0640u);
  char buffer[16];
  EXPECT_EQ(fileRead(file, buffer, sizeof buffer), 5);
  EXPECT_EQ(fileClose(file), kFileOk);

  // One name object can serve several handles in turn, and it is released after the last of them
  // is closed. Mode and direction agree here, so the handle is made and the refusal comes from
  // fileOpenNoWait.
  File *writer = fileNewHandle(layer_, name, kModeWriteCreate, kDirWrite, 0, nullptr);
  EXPECT_EQ(fileOpenNoWait(writer), kFileBadMode) << "only a read opens without waiting";
  fileClose(writer);
  EXPECT_EQ(fileFacts(fileStdin(layer_), &facts), kFileNotOpen);
  fileFreeName(name);
}

// F_GETFD fails on a number that is not open, so it serves as a probe that changes nothing.
// Numbers from 1024 up are not looked at.
std::vector<int> openDescriptors()
{
  std::vector<int> fds;
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1)
      fds.push_back(fd);
  return fds;
}

TEST_F(FileIo, OpenedFilesAreNotInheritedByCommands)
{
  put("f", "x");
  std::vector<int> before = openDescriptors();
  Opened o = open(path("f"), kModeRead, kDirRead);
  ASSERT_EQ(o.status, kFileOk);
  // The file object does not show its descriptor to the test, so the new one is found by comparing
  // the lists from before and after the open. FD_CLOEXEC is the flag that closes it when a command
  // is executed.
  std::vector<int> after = openDescriptors();
  int fresh = 0;
  for (int fd : after)
    if (std::find(before.begin(), before.end(), fd) == before.end()) {
      ++fresh;
      EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    }
  // Without this count the loop would also pass if no new descriptor had been found.
  EXPECT_EQ(fresh, 1);
  close(o);
}

TEST_F(FileIo, DeleteRemovesAFile)
{
  put("gone.buf", "x");
  EXPECT_EQ(fileDelete(layer_, path("gone.buf")), kFileOk);
  struct stat st {};
  EXPECT_NE(stat(path("gone.buf").c_str(), &st), 0);
  // Deleting a missing file is an error of the system, while the empty name has a status of its
  // own.
  EXPECT_EQ(fileDelete(layer_, path("gone.buf")), kFileOsError);
  EXPECT_EQ(fileDelete(layer_, ""), kFileBadName);
}

TEST_F(FileIo, StandardFilesBelongToTheLayer)
{
  File *out = fileStdout(layer_);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(fileStdin(layer_), nullptr);
  EXPECT_NE(fileStderr(layer_), nullptr);
  // A standard file can be closed again and again, and the layer keeps handing out the same
  // object.
  EXPECT_EQ(fileClose(out), kFileOk);
  EXPECT_EQ(fileClose(out), kFileOk) << "closing a standard file does not release it";
  EXPECT_EQ(fileStdout(layer_), out);
  EXPECT_EQ(fileVfsKind(layer_, "quillet", 1, 0), kVfsOsFiles);
}

// Swaps descriptors 0 and 1 for pipes for the life of the object.
class StandardPipes {
 public:
  StandardPipes()
  {
    // Text still waiting in stdout would otherwise be flushed into the pipe later and turn up in
    // shown().
    std::fflush(stdout);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    // A constructor cannot use the ASSERT macros, which return from the function they stand in.
    if (pipe(in_) != 0 || pipe(out_) != 0)
      std::abort();
    dup2(in_[0], 0);
    dup2(out_[1], 1);
  }
  ~StandardPipes()
  {
    // The old descriptors go back to 0 and 1 first, and then the copies and pipe ends are closed.
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    for (int fd : {savedIn_, savedOut_, in_[0], in_[1], out_[0], out_[1]})
      ::close(fd);
  }
  void type(const std::string &text) { (void)!write(in_[1], text.data(), text.size()); }
  // Takes out what has arrived, so a second call shows only newer output. Being non-blocking, it
  // gives an empty string when there is nothing.
  std::string shown()
  {
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
    char b[256];
    ssize_t n = read(out_[0], b, sizeof b);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : "";
  }

 private:
  int savedIn_, savedOut_;
  int in_[2], out_[2];
};

TEST(FileStandard, ReadingInputShowsThePendingPromptFirst)
{
  // The results outlive the block so that they can be checked after it. By then descriptor 1 is
  // the real output again; a failure message printed inside the block would go into the pipe.
  std::string before, shownAtRead, line;
  {
    StandardPipes pipes;
    FileLayer *layer = fileInit("quillet", "quilletic", nullptr, nullptr);
    if (layer != nullptr) {
      fileWrite(fileStdout(layer), "SQL> ", 5);
      // Taken before the read, this shows that the prompt was still in the layer's buffer. The
      // prompt seen by the second shown() must then have been pushed out by fileRead.
      before = pipes.shown();
      pipes.type("select 1;\n");
      char b[64];
      int n = fileRead(fileStdin(layer), b, sizeof b);
      line.assign(b, n > 0 ? n : 0);
      shownAtRead = pipes.shown();
      fileTerminate(layer);
    }
  }
  EXPECT_EQ(before, "") << "output is buffered";
  EXPECT_EQ(shownAtRead, "SQL> ");
  EXPECT_EQ(line, "select 1;\n");
}

TEST_F(FileIo, OsStreamsOpenByModeAndPrintBoundedTexts)
{
  put("s", "old\n");
  // Starts at -1 so that the zero expected later proves that a successful open sets it.
  int error = -1;
  FILE *s = fileOsOpen(path("s").c_str(), kModeAppend, &error);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(error, 0);
  const char text[] = "abcdef";
  // The precision limits the text to its first three bytes, and the result counts just those.
  EXPECT_EQ(fileOsPrintf(s, "%.*s", 3, text), 3);
  EXPECT_EQ(fileOsFlush(s), 0);
  EXPECT_EQ(fileOsClose(s), 0);
  EXPECT_EQ(get("s"), "old\nabc");

  s = fileOsOpen(path("s").c_str(), kModeWriteReplace, &error);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fileOsClose(s), 0);
  EXPECT_EQ(get("s"), "");

  s = fileOsOpen(path("new").c_str(), kModeWriteCreate, &error);
  ASSERT_NE(s, nullptr);
  fileOsClose(s);

  EXPECT_EQ(fileOsOpen(path("none").c_str(), kModeRead, &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  // An unknown mode is refused with EINVAL even though the file exists.
  EXPECT_EQ(fileOsOpen(path("s").c_str(), 77, &error), nullptr);
  EXPECT_EQ(error, EINVAL);
}

TEST_F(FileIo, OsStreamToAClosedPipeFailsWithoutEndingTheProcess)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int error = 0;
  // After the two closes below, the stream holds the last write end and the pipe has no reader.
  // The printed text is buffered, so the error shows at the flush. Reaching that check at all
  // shows that SIGPIPE did not end the process.
  FILE *s = fileOsOpen(("/dev/fd/" + std::to_string(fds[1])).c_str(), kModeWriteCreate, &error);
  ASSERT_NE(s, nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
  fileOsPrintf(s, "%.*s", 4, "lost");
  EXPECT_EQ(fileOsFlush(s), -1);
  EXPECT_EQ(errno, EPIPE);
  fileOsClose(s);
}

}  // namespace
