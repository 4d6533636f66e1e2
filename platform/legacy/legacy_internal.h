// The records behind a legacy host data area: its service context, an
// error handle of its own, the last error, and its cursors, each a ZDX
// statement with the binds and defines the caller made on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/legacy/legacy.h"

namespace zlegacy {

inline constexpr int32_t kNotLoggedOn = 1012;
inline constexpr int32_t kInvalidCursor = 1001;
inline constexpr int32_t kNoRow = 1403;

struct Define {
    uint32_t position = 0;
    char* buffer = nullptr;
    int32_t size = 0;
    uint16_t externalType = 0;
    int16_t* indicator = nullptr;
    int16_t ownIndicator = 0;
    uint32_t length = 0;
};

struct Cursor {
    bool open = false;
    ZDXStmt* stmt = nullptr;
    bool compiled = false;          // executed once in describe-only mode
    std::vector<std::string> binds; // the copies bound, by position - 1
    std::vector<int16_t> bindIndicators;   // -1 for a NULL (an unbound position too)
    std::vector<std::unique_ptr<Define>> defines;
};

}  // namespace zlegacy

struct LegacyHostArea {
    ZDXSvcCtx* svc = nullptr;
    bool connected = true;
    ZDXError* err = nullptr;
    int32_t lastCode = 0;
    std::string lastText;
    std::vector<zlegacy::Cursor> cursors;   // cursor n is cursors[n - 1]
};

namespace zlegacy {

// Takes the first error record of the area's error handle as the last
// error and returns its code (a status without a record: 600).
int32_t failed(LegacyHostArea* a);
// Records an error of the interface's own with its text; returns the code.
int32_t raise(LegacyHostArea* a, int32_t code, const std::string& text);
// The open cursor of that number, or null.
Cursor* cursorOf(LegacyHostArea* a, int32_t number);
// Drops the cursor's statement, binds and defines.
void clearCursor(Cursor& c);

}  // namespace zlegacy
