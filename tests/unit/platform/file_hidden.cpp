// The hidden line read: echo off on a terminal only while the read waits and
// back on every way out (a pseudo-terminal stands for the user's terminal),
// plain reads from a pipe, and no password bytes left behind.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/file/file.h"
#include "platform/file/file_internal.h"

using namespace zfile;

namespace {

// Puts a descriptor on standard input for the life of the object.
class StdinSwap {
 public:
  // The copy of descriptor 0 is taken in the initializer list, so it exists before dup2 in the
  // body replaces the original. The caller keeps ownership of fd and closes it after this object
  // is gone.
  explicit StdinSwap(int fd) : saved_(dup(0)) { dup2(fd, 0); }
  ~StdinSwap()
  {
    dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_;
};

// A descriptor that is not a terminal makes tcgetattr fail and so counts as echo off. SetUp
// asserts that echo is on for the slave, which rules that case out for the tests that wait for
// echo off.
bool echoOn(int fd)
{
  struct termios t {};
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// Waits (at most two seconds) until the terminal's echo is in the state asked.
bool waitForEcho(int fd, bool on)
{
  // 400 rounds of 5 ms make the two seconds. The bound turns a switch that does not come into a
  // failed expectation instead of a hang.
  for (int i = 0; i < 400; ++i) {
    if (echoOn(fd) == on)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class HiddenTerminal : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The test keeps both ends: bytes written to the master are what the user types, and what the
    // terminal echoes can be read back from it. O_NOCTTY keeps the pair from becoming the
    // controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_TRUE(echoOn(slave_));
    swap_ = new StdinSwap(slave_);
    layer_ = fileInit("quillet", "quilletic", nullptr, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override
  {
    // The layer ends while descriptor 0 is still the terminal. The old standard input comes back
    // next, and the two ends are closed last.
    fileTerminate(layer_);
    delete swap_;
    ::close(slave_);
    ::close(master_);
  }
  std::string echoed()
  {
    // Without O_NONBLOCK this read would wait for good when nothing was echoed, which is the
    // outcome hoped for after a hidden line. The failed read then gives an empty string.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    char b[256];
    ssize_t n = read(master_, b, sizeof b);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : "";
  }

  int master_ = -1, slave_ = -1;
  StdinSwap *swap_ = nullptr;
  FileLayer *layer_ = nullptr;
};

TEST_F(HiddenTerminal, EchoIsOffOnlyWhileTheLineIsRead)
{
  std::atomic<bool> sawEchoOff{false};
  // The terminal echoes bytes as they arrive, so the password may be typed only after echo is off.
  // If the wait times out the line is written anyway, which lets the main thread's read finish and
  // the test fail on sawEchoOff.
  std::thread user([&] {
    sawEchoOff = waitForEcho(slave_, false);
    (void)!write(master_, "pw123\n", 6);
  });
  char buffer[64];
  size_t length = 0;
  int result = osPromptNoEcho(layer_, nullptr, 0, buffer, sizeof buffer, &length);
  user.join();
  EXPECT_TRUE(sawEchoOff);
  EXPECT_EQ(result, kFileOk);
  EXPECT_STREQ(buffer, "pw123");
  // The newline ends the line but is neither stored nor counted.
  EXPECT_EQ(length, 5u);
  EXPECT_TRUE(echoOn(slave_));
  EXPECT_EQ(echoed().find("pw123"), std::string::npos);
}

TEST_F(HiddenTerminal, KeyReadDropsTheRestOfTheTypedLine)
{
  (void)!write(master_, "abc\nselect 1;\n", 14);
  File *in = fileStdin(layer_);
  // The key read takes 'a' and throws away "bc" with its newline, so the next read starts at
  // "select 1;". For a regular file the rest of the line is kept instead.
  EXPECT_EQ(fileReadKey(in), 'a');
  char b[32];
  int n = fileRead(in, b, sizeof b);
  EXPECT_EQ(std::string(b, n > 0 ? n : 0), "select 1;\n");
}

// Both handlers add to this counter and nothing resets it, so a test can only ask for a lower
// bound.
std::atomic<int> signals{0};
// A handler gets no context argument, hence the global. It is set before the handler is installed
// and cleared after the old action is back, so the handler does not run with null.
FileLayer *handlerLayer = nullptr;
void countSignal(int) { signals++; }
void restoreFromHandler(int)
{
  signals++;
  osRestoreEcho(handlerLayer);
}

TEST_F(HiddenTerminal, InterruptedReadRestoresEchoAndFails)
{
  // The empty braces leave sa_flags at zero. Without SA_RESTART the waiting read(2) returns EINTR.
  struct sigaction act {}, old {};
  act.sa_handler = countSignal;
  sigemptyset(&act.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);
  // pthread_kill aims at this thread. A signal sent to the process could be taken by the helper
  // thread and leave the read undisturbed.
  pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  std::thread user([&] {
    // A signal that lands before the read starts is lost to it: keep
    // interrupting until the read has given up.
    if (waitForEcho(slave_, false))
      while (!done) {
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
  });
  // The values set beforehand show that a failed call clears both outputs: "junk" becomes an empty
  // string and 7 becomes 0.
  char buffer[16] = "junk";
  size_t length = 7;
  int result = osPromptNoEcho(layer_, nullptr, 0, buffer, sizeof buffer, &length);
  // The flag ends the helper's loop, and the join must come before the old action is restored: a
  // late SIGUSR1 under the default action would end the process.
  done = true;
  user.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(signals.load(), 1);
  EXPECT_EQ(result, kFileInterrupted);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(echoOn(slave_));
}

TEST_F(HiddenTerminal, SignalHandlerCanRestoreEchoWhileTheReadWaits)
{
  handlerLayer = layer_;
  struct sigaction act {}, old {};
  act.sa_handler = restoreFromHandler;
  // SA_RESTART lets the waiting read go on after the handler, so the same call still returns the
  // line "x".
  act.sa_flags = SA_RESTART;
  sigemptyset(&act.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &act, &old), 0);
  pthread_t reader = pthread_self();
  std::atomic<bool> restoredWhileWaiting{false};
  std::thread user([&] {
    if (waitForEcho(slave_, false)) {
      pthread_kill(reader, SIGUSR2);
      // Nothing has been typed yet, so the reader is still waiting when echo is seen to come back.
      // Only then does the line go in.
      restoredWhileWaiting = waitForEcho(slave_, true);
    }
    (void)!write(master_, "x\n", 2);
  });
  char buffer[16];
  size_t length = 0;
  int result = osPromptNoEcho(layer_, nullptr, 0, buffer, sizeof buffer, &length);
  user.join();
  sigaction(SIGUSR2, &old, nullptr);
  handlerLayer = nullptr;
  EXPECT_TRUE(restoredWhileWaiting);
  EXPECT_EQ(result, kFileOk);
  EXPECT_STREQ(buffer, "x");
  EXPECT_TRUE(echoOn(slave_));
  osRestoreEcho(layer_);  // nothing pending: no effect
  EXPECT_TRUE(echoOn(slave_));
}

class HiddenPipe : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_EQ(pipe(fds_), 0);
    swap_ = new StdinSwap(fds_[0]);
    layer_ = fileInit("quillet", "quilletic", nullptr, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override
  {
    fileTerminate(layer_);
    delete swap_;
    ::close(fds_[0]);
    // type() may have closed the write end already and marks that with -1. Closing the number
    // again could hit an unrelated descriptor.
    if (fds_[1] >= 0)
      ::close(fds_[1]);
  }
  void type(const char *text, bool thenClose)
  {
    (void)!write(fds_[1], text, strlen(text));
    // The reader sees end of input only once the last write end is closed and the pipe is drained.
    if (thenClose) {
      ::close(fds_[1]);
      fds_[1] = -1;
    }
  }
  // The size is passed on as the capacity of the local buffer, so it must not exceed 64.
  std::string hidden(size_t size, int *result)
  {
    char buffer[64];
    size_t length = 0;
    *result = osPromptNoEcho(layer_, nullptr, 0, buffer, size, &length);
    return std::string(buffer, length);
  }
  // Reads through the layer's own standard input, so it also sees bytes that the hidden read has
  // already fetched into that file's buffer.
  std::string nextLine()
  {
    char b[64];
    int n = fileRead(fileStdin(layer_), b, sizeof b);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : "status " + std::to_string(n);
  }

  int fds_[2] = {-1, -1};
  StdinSwap *swap_ = nullptr;
  FileLayer *layer_ = nullptr;
};

TEST_F(HiddenPipe, ReadsTheLineAsItIsAndLeavesTheNext)
{
  type("secret\nnext\n", true);
  int result = 0;
  EXPECT_EQ(hidden(64, &result), "secret");
  EXPECT_EQ(result, kFileOk);
  EXPECT_EQ(nextLine(), "next\n");
}

TEST_F(HiddenPipe, RestOfALongLineIsNeverReadAsInput)
{
  type("abcdefgh\nselect 1;\n", true);
  int result = 0;
  // Four bytes hold "abc" and the NUL. The unread "defgh" is dropped up to the newline, yet the
  // status is still kFileOk.
  EXPECT_EQ(hidden(4, &result), "abc");
  EXPECT_EQ(result, kFileOk);
  EXPECT_EQ(nextLine(), "select 1;\n");
}

TEST_F(HiddenPipe, EndOfInputAndLastLineWithoutNewline)
{
  type("tail", true);
  int result = 0;
  EXPECT_EQ(hidden(64, &result), "tail");
  EXPECT_EQ(result, kFileOk);
  // The unfinished last line counted as a good read. The end shows up on the following call, with
  // nothing in the buffer.
  EXPECT_EQ(hidden(64, &result), "");
  EXPECT_EQ(result, kFileEndOfFile);
}

TEST_F(HiddenPipe, PasswordBytesAreWipedFromTheInputBuffer)
{
  type("hunter2\nnext\n", true);
  int result = 0;
  EXPECT_EQ(hidden(64, &result), "hunter2");
  const File &in = *fileStdin(layer_);
  // Seven letters and the newline have been consumed, so start is 8. The bytes from start up to
  // end are still unread and must survive the wiping, as the "next" line shows.
  ASSERT_EQ(in.start, 8u);
  for (size_t i = 0; i < in.start; ++i)
    EXPECT_EQ(in.buffer[i], '\0') << i;
  EXPECT_EQ(std::string(in.buffer.get() + in.start, in.end - in.start), "next\n");
}

}  // namespace
