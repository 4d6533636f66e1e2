// The I/O-failure road of the test builds (tools/iosweep): with
// QUILLET_IO_FAIL=N[:kind] in the environment the Nth write, sync or
// rename of that kind (write, sync, rename; any, the default, counts the
// three together) fails as a full or failing disk would fail it: a write
// with ENOSPC, a sync with EIO, a rename with EACCES.  QUILLET_IO_MARK
// names a file made when that failure happens, so that the sweep knows
// whether a run met it.  The count is the process's own: the file layer's
// named files (never its standard three) and the engine's files (its
// SQLite file layer and the files it writes itself) draw from it.
//
// Compiled only in test builds (ZENDAL_TEST_HOOKS); in other builds
// ioFaultTake is a constant the compiler removes, so no I/O pays for it.
#ifndef ZPLAT_FILE_IO_FAULT_H
#define ZPLAT_FILE_IO_FAULT_H

namespace zfile {

enum class IoKind { kWrite, kSync, kRename };

#ifdef ZENDAL_TEST_HOOKS

// 0 when this operation goes ahead; the errno to fail it with when it is
// the one chosen.  Reads the environment on first use.
int ioFaultTake(IoKind kind);

// Arms the road from a test (replacing what the environment said): the
// nth operation of `kind` fails (any kind when anyKind); n 0 disarms.
// The count starts again from zero.
void ioFaultArm(long n, IoKind kind, bool anyKind);

// Whether the road is armed (by the environment or ioFaultArm): the
// engine puts its failing file layer in place only then.
bool ioFaultArmed();

// Whether the armed failure has happened.
bool ioFaultHappened();

#else

constexpr int ioFaultTake(IoKind) { return 0; }

#endif

}  // namespace zfile

#endif
