// Fault injection for tests of the client's error roads: a named call of
// the call interface returns a chosen status and error code, or a named
// fault point inside the engine fails (password.h: libcrypt out of memory).
// Compiled only in test builds (ZENDAL_TEST_HOOKS); product builds have no
// such road.
#pragma once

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

}  // namespace zeng

#endif
