// Host data areas and their cursors: opening and closing them, and the
// last error that every failing call leaves in its area.
#include <cstdio>
#include <cstring>

#include "platform/legacy/legacy_internal.h"

namespace zlegacy {

// Moves the first record of the area's error handle into the area and returns its code. If no
// record can be read, or its code is 0, error 600 is raised instead, because a 0 returned from
// here would look like success to the caller.
int32_t failed(LegacyHostArea* a) {
    int32_t code = 0;
    char text[2048] = "";
    if (ZDXErrorGet(a->err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR) != ZDX_SUCCESS || code == 0)
        return raise(a, 600, "ZDL-00600: internal error code, arguments: [legacy call without an error record]");
    text[sizeof text - 1] = '\0';
    a->lastCode = code;
    a->lastText = text;
    return code;
}

int32_t raise(LegacyHostArea* a, int32_t code, const std::string& text) {
    a->lastCode = code;
    a->lastText = text;
    return code;
}

// Numbers start at 1, so cursor 1 is slot 0. A slot that exists but was closed gives null, just
// like a number out of range.
Cursor* cursorOf(LegacyHostArea* a, int32_t number) {
    if (a == nullptr || number < 1 || static_cast<size_t>(number) > a->cursors.size()) return nullptr;
    Cursor& c = a->cursors[static_cast<size_t>(number) - 1];
    return c.open ? &c : nullptr;
}

// Leaves the open flag alone, so that a new parse keeps the cursor's number. The statement is
// released first because its binds and defines point into the strings, indicators and Define
// objects dropped after it.
void clearCursor(Cursor& c) {
    if (c.stmt != nullptr) ZDXStmtRelease(c.stmt, nullptr, nullptr, 0, 0);
    c.stmt = nullptr;
    c.compiled = false;
    c.binds.clear();
    c.bindIndicators.clear();
    c.defines.clear();
}

}  // namespace zlegacy

using namespace zlegacy;

extern "C" {

int32_t legacyAreaOpen(ZDXSvcCtx* svc, LegacyHostArea** area) {
    if (area == nullptr) return kNotLoggedOn;
    *area = nullptr;
    auto a = std::make_unique<LegacyHostArea>();
    a->svc = svc;
    if (svc == nullptr ||
        ZDXHandleAlloc(svc, reinterpret_cast<void**>(&a->err), ZDX_HTYPE_ERROR, 0, nullptr) != ZDX_SUCCESS)
        return kNotLoggedOn;
    ZDXSession* session = nullptr;
    if (ZDXAttrGet(svc, ZDX_HTYPE_SVCCTX, &session, nullptr, ZDX_ATTR_SESSION, a->err) != ZDX_SUCCESS ||
        session == nullptr) {
        // The unique_ptr frees the area on this return but not the error handle, which has to be
        // freed by hand.
        ZDXHandleFree(a->err, ZDX_HTYPE_ERROR);
        return kNotLoggedOn;
    }
    *area = a.release();
    return 0;
}

void legacyAreaClose(LegacyHostArea* area) {
    if (area == nullptr) return;
    for (auto& c : area->cursors) clearCursor(c);
    ZDXHandleFree(area->err, ZDX_HTYPE_ERROR);
    delete area;
}

// Cursors, their statements and the last error stay as they were.
void legacyAreaBind(LegacyHostArea* area, ZDXSvcCtx* svc, int connected) {
    if (area == nullptr) return;
    area->svc = svc;
    area->connected = connected != 0;
}

void* legacyHostHandle(LegacyHostArea* hda) { return hda != nullptr ? hda->svc : nullptr; }

int32_t legacyErrorMessage(LegacyHostArea* hda, char* buffer, uint32_t size) {
    // Without a buffer the call still reports the last code.
    if (buffer == nullptr || size == 0) return hda != nullptr ? hda->lastCode : 0;
    buffer[0] = '\0';
    if (hda == nullptr) return 0;
    std::snprintf(buffer, size, "%s", hda->lastText.c_str());
    return hda->lastCode;
}

int32_t legacyOpenCursor(LegacyHostArea* hda, int32_t* cursor, int32_t) {
    if (hda == nullptr || cursor == nullptr) return kInvalidCursor;
    // The lowest closed slot is reused before the list grows. With 1, 2 and 3 open, closing 2
    // makes the next open return 2 again.
    size_t slot = 0;
    while (slot < hda->cursors.size() && hda->cursors[slot].open) ++slot;
    if (slot == hda->cursors.size()) hda->cursors.emplace_back();
    hda->cursors[slot].open = true;
    *cursor = static_cast<int32_t>(slot + 1);
    return 0;
}

int32_t legacyCloseCursor(LegacyHostArea* hda, int32_t cursor) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr) return hda != nullptr ? raise(hda, kInvalidCursor, "ZDL-01001: invalid cursor") : kInvalidCursor;
    clearCursor(*c);
    // The slot stays in the list, so the numbers of the other cursors do not shift.
    c->open = false;
    return 0;
}

}  // extern "C"
