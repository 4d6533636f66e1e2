// User-interrupt registration of the network layer.  One SIGINT handler
// (installed with SA_RESTART, so interrupted reads and writes resume) calls
// the callback of every registered instance; a callback must be
// async-signal-safe: it only stores its instance's interrupt flag.
//
// The table of registrations is the one piece of process-wide state here: a
// signal reaches the process, not an instance.  Registration and removal are
// safe against the handler running at the same time.
#ifndef ZPLAT_NET_NET_H
#define ZPLAT_NET_NET_H

namespace znet {

using InterruptCallback = void (*)(void *argument);

inline constexpr int kMaxRegistrations = 64;

// Registers the callback with its argument; returns a registration number
// (1 or more), or 0 when the table is full or the handler cannot be
// installed.  The first registration installs the handler.
int netSetInterruptHandler(InterruptCallback callback, void *argument);

// Removes a registration; unknown numbers are ignored.  The last removal
// puts the previous SIGINT disposition back.
void netClearInterruptHandler(int registration);

// Runs every registered callback as the signal would (for tests and for a
// cancel that arrives by other means).
void netRaiseInterrupt();

}  // namespace znet

#endif
