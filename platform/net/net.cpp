// The SIGINT handler and its registration table.  Slots are claimed and
// released with atomic operations so the handler always sees either a whole
// registration or none.
#include "platform/net/net.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace znet {
namespace {

// Passes one SIGINT on to the registered callbacks through a fixed table of slots, where a null
// callback marks a free slot. Setting and clearing a registration take g_installLock, while the
// handler reads the slots through atomics only, since waiting for a lock inside a signal handler
// could deadlock. g_registered decides when the process's signal disposition is replaced and when
// it is put back.
struct Slot {
  std::atomic<InterruptCallback> callback{nullptr};
  std::atomic<void *> argument{nullptr};
};

Slot g_slots[kMaxRegistrations];
std::mutex g_installLock;
int g_registered = 0;
struct sigaction g_previous;

void onInterrupt(int)
{
  for (Slot &s : g_slots) {
    InterruptCallback cb = s.callback.load(std::memory_order_acquire);
    if (cb != nullptr) cb(s.argument.load(std::memory_order_acquire));
  }
}

}  // namespace

int netSetInterruptHandler(InterruptCallback callback, void *argument)
{
  if (callback == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_installLock);
  for (int i = 0; i < kMaxRegistrations; i++) {
    if (g_slots[i].callback.load() != nullptr) continue;
    if (g_registered == 0) {
      struct sigaction sa {};
      sa.sa_handler = onInterrupt;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      if (sigaction(SIGINT, &sa, &g_previous) != 0) return 0;
    }
    // The argument goes in before the callback: once the handler sees this callback, the argument
    // stored ahead of it is visible too.
    g_slots[i].argument.store(argument, std::memory_order_release);
    g_slots[i].callback.store(callback, std::memory_order_release);
    g_registered++;
    return i + 1;
  }
  return 0;
}

void netClearInterruptHandler(int registration)
{
  if (registration < 1 || registration > kMaxRegistrations) return;
  std::lock_guard<std::mutex> lock(g_installLock);
  Slot &s = g_slots[registration - 1];
  // Clearing an empty slot must not lower g_registered, or the previous disposition could return
  // while other registrations remain.
  if (s.callback.load() == nullptr) return;
  s.callback.store(nullptr, std::memory_order_release);
  s.argument.store(nullptr, std::memory_order_release);
  if (--g_registered == 0) sigaction(SIGINT, &g_previous, nullptr);
}

void netRaiseInterrupt()
{
  onInterrupt(SIGINT);
}

}  // namespace znet
