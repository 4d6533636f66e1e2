// Fault table of the test builds; see faults.h.
#include "engine/faults.h"

#ifdef ZENDAL_TEST_HOOKS

namespace zeng {

void FaultTable::arm(FaultRule r) {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(std::move(r));
}

void FaultTable::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.clear();
}

bool FaultTable::take(std::string_view function, int32_t& status, int32_t& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->function != function) continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        status = it->status;
        code = it->code;
        if (it->times == 1) rules_.erase(it);
        else if (it->times > 1) --it->times;
        return true;
    }
    return false;
}

}  // namespace zeng

#endif
