// The I/O-failure road of the test builds; see io_fault.h.  Its state is
// the process's (a test hook, as the allocation-failure road is): one
// count over every file layer and engine connection of the process.
#include "platform/file/io_fault.h"

#ifdef ZENDAL_TEST_HOOKS

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zfile {

namespace {

struct Road {
  std::atomic<long> seen{0};
  std::atomic<long> failAt{0};
  std::atomic<int> kind{-1};  // an IoKind, or -1 for any
  std::atomic<bool> happened{false};
  const char *mark = nullptr;
};

Road &road()
{
  static Road r;
  static std::once_flag fromEnvironment;
  std::call_once(fromEnvironment, [] {
    const char *text = std::getenv("QUILLET_IO_FAIL");
    if (text == nullptr)
      return;
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (n <= 0)
      return;
    int kind = -1;
    if (*end == ':') {
      const char *word = end + 1;
      if (std::strcmp(word, "write") == 0)
        kind = static_cast<int>(IoKind::kWrite);
      else if (std::strcmp(word, "sync") == 0)
        kind = static_cast<int>(IoKind::kSync);
      else if (std::strcmp(word, "rename") == 0)
        kind = static_cast<int>(IoKind::kRename);
      else if (std::strcmp(word, "any") != 0)
        return;  // a kind the road does not know arms nothing
    } else if (*end != '\0') {
      return;
    }
    r.kind = kind;
    r.failAt = n;
    r.mark = std::getenv("QUILLET_IO_MARK");
  });
  return r;
}

int errnoOf(IoKind kind)
{
  switch (kind) {
    case IoKind::kWrite:
      return ENOSPC;
    case IoKind::kSync:
      return EIO;
    case IoKind::kRename:
      return EACCES;
  }
  return EIO;
}

}  // namespace

int ioFaultTake(IoKind kind)
{
  Road &r = road();
  long at = r.failAt.load();
  if (at == 0)
    return 0;
  int only = r.kind.load();
  if (only >= 0 && only != static_cast<int>(kind))
    return 0;
  if (++r.seen != at)
    return 0;
  r.happened = true;
  if (r.mark != nullptr) {
    int saved = errno;
    int fd = ::open(r.mark, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
      ::close(fd);
    errno = saved;
  }
  return errnoOf(kind);
}

void ioFaultArm(long n, IoKind kind, bool anyKind)
{
  Road &r = road();
  r.failAt = 0;
  r.seen = 0;
  r.happened = false;
  r.kind = anyKind ? -1 : static_cast<int>(kind);
  r.failAt = n < 0 ? 0 : n;
}

bool ioFaultArmed() { return road().failAt.load() != 0; }

bool ioFaultHappened() { return road().happened.load(); }

}  // namespace zfile

#endif
