// Fault injection for tests of the client's error roads: a named call of
// the call interface returns a chosen status and error code, or a named
// fault point inside the engine fails (password.h: libcrypt out of memory);
// and the I/O-failure road (platform/file/io_fault.h) over the engine's
// files: a failing file layer under SQLite, and the writes, syncs and
// renames of the files the engine writes itself.  Compiled only in test
// builds (ZENDAL_TEST_HOOKS); product builds have no such road, and the
// I/O calls below are the system's own there.
#pragma once

#include <sys/types.h>

#ifdef ZENDAL_TEST_HOOKS

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zeng {

struct FaultRule {
    std::string function;
    uint32_t skip = 0;      // calls that pass before the first failure
    uint32_t times = 1;     // failures; 0 means every later call
    int32_t status = -1;
    int32_t code = 0;
};

class FaultTable {
public:
    void arm(FaultRule r);
    void clear();
    // True when this call of `function` is to fail; sets its status and code.
    bool take(std::string_view function, int32_t& status, int32_t& code);

private:
    std::mutex mutex_;
    std::vector<FaultRule> rules_;
};

// Puts the failing file layer in place as SQLite's default (once, for the
// process) when the I/O-failure road is armed; does nothing otherwise.
// Called before a connection is opened, so every file of it, the WAL and
// the temporary files included, goes through the layer.
void ensureIoFaultLayer();

// write(2), fsync(2) and rename(2) of the files the engine writes itself,
// each failing when the I/O-failure road chooses it.
ssize_t ioWrite(int fd, const void* bytes, size_t length);
int ioSync(int fd);
int ioRename(const char* from, const char* to);

}  // namespace zeng

#else

#include <stdio.h>
#include <unistd.h>

namespace zeng {

inline void ensureIoFaultLayer() {}
inline ssize_t ioWrite(int fd, const void* bytes, size_t length) { return ::write(fd, bytes, length); }
inline int ioSync(int fd) { return ::fsync(fd); }
inline int ioRename(const char* from, const char* to) { return ::rename(from, to); }

}  // namespace zeng

#endif
