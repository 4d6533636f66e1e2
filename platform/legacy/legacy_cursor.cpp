// The cursor calls: a cursor's statement is a ZDX statement of the area's
// session.  Bind values are kept in the cursor and bound afresh before
// each execute, so a caller's buffer need not outlive its bind call;
// defines point into the caller's buffers, which take the row a fetch
// brings.
#include <cstring>

#include "platform/legacy/legacy_internal.h"

using namespace zlegacy;

namespace {

// A null area has nowhere to keep the text, so it gets just the code. Callers also use this for an
// open cursor that has no statement parsed into it.
int32_t badCursor(LegacyHostArea* a) {
    return a != nullptr ? raise(a, kInvalidCursor, "ZDL-01001: invalid cursor") : kInvalidCursor;
}

// Hands ZDX the addresses of the cursor's own strings and indicators, not copies made here. They
// must stay in place until the execute that follows, and a later legacyBindByPosition may resize
// the lists and move them, which is why each compile or execute binds all of them again.
int32_t bindAll(LegacyHostArea* a, Cursor& c) {
    for (size_t i = 0; i < c.binds.size(); ++i) {
        ZDXBind* b = nullptr;
        std::string& v = c.binds[i];
        int32_t rc = ZDXBindByPos2(c.stmt, &b, a->err, static_cast<uint32_t>(i + 1), v.data(),
                                   static_cast<int64_t>(v.size()), ZDX_EXT_VARCHAR2, &c.bindIndicators[i], nullptr,
                                   nullptr, 0, nullptr, 0);
        if (rc != ZDX_SUCCESS) return failed(a);
    }
    return 0;
}

// A query compiled and described without being run, so that its errors
// and its select list are known.
int32_t compile(LegacyHostArea* a, Cursor& c) {
    // Both this function and legacyExecuteFetch set the flag, so describing several columns in a
    // row, or after an execute, costs no further compile. A new bind value or a new parse clears
    // it.
    if (c.compiled) return 0;
    if (int32_t rc = bindAll(a, c); rc != 0) return rc;
    if (ZDXStmtExecute(a->svc, c.stmt, a->err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY) != ZDX_SUCCESS)
        return failed(a);
    c.compiled = true;
    return 0;
}

// A failed attribute read counts as "not a query" and leaves the area's last error unchanged.
bool isQuery(LegacyHostArea* a, Cursor& c) {
    uint16_t type = 0;
    return ZDXAttrGet(c.stmt, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, a->err) == ZDX_SUCCESS && type == 1;
}

int32_t defineOne(LegacyHostArea* a, Cursor& c, Define& d) {
    ZDXDefine* df = nullptr;
    char* value = d.buffer;
    int64_t size = d.size;
    uint16_t type = ZDX_EXT_NUMBER;
    if (d.externalType == LEGACY_EXT_VARCHAR) {
        // The length goes in front of the text.
        value += 2;
        // The two bytes of the length prefix come off the room for text: a 32-byte buffer takes at
        // most 30 bytes, starting at offset 2. The prefix itself is filled in by
        // legacyExecuteFetch once the row has arrived.
        size -= 2;
        type = ZDX_EXT_VARCHAR2;
    } else if (d.externalType == LEGACY_EXT_STRING) {
        type = ZDX_EXT_STRING;
    }
    if (ZDXDefineByPos2(c.stmt, &df, a->err, d.position, value, size, type, d.indicator, &d.length, nullptr, 0) !=
        ZDX_SUCCESS)
        return failed(a);
    return 0;
}

}  // namespace

extern "C" {

int32_t legacyParse(LegacyHostArea* hda, int32_t cursor, const char* text, int32_t length, uint32_t,
                    uint32_t deferred) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr) return badCursor(hda);
    // The old statement goes before the new text is looked at. A parse that fails on a null text
    // or in the prepare therefore leaves the cursor open but without a statement, and binding,
    // defining, executing or describing on it then answers invalid cursor.
    clearCursor(*c);
    if (text == nullptr) return raise(hda, 900, "ZDL-00900: invalid SQL statement");
    uint32_t n = length < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(length);
    if (ZDXStmtPrepare2(hda->svc, &c->stmt, hda->err, text, n, nullptr, 0, ZDX_NTV_SYNTAX, 0) != ZDX_SUCCESS) {
        c->stmt = nullptr;
        return failed(hda);
    }
    // If this compile fails, the prepared statement stays in the cursor, so the caller can still
    // bind to it and try again.
    if (deferred == 0 && isQuery(hda, *c)) return compile(hda, *c);
    return 0;
}

int32_t legacyBindByPosition(LegacyHostArea* hda, int32_t cursor, uint32_t position, const char* value,
                             uint32_t size) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr || c->stmt == nullptr) return badCursor(hda);
    if (position == 0) return raise(hda, 1036, "ZDL-01036: illegal variable name/number");
    // Positions may arrive in any order. Binding position 3 first makes both lists three long, and
    // 1 and 2 stay NULL through the -1 indicator until they get values of their own. The two lists
    // must keep the same length, as bindAll indexes them together.
    if (c->binds.size() < position) {
        c->binds.resize(position);
        c->bindIndicators.resize(position, -1);
    }
    bool isNull = value == nullptr || size == 0;
    c->binds[position - 1] = isNull ? std::string() : std::string(value, size);
    c->bindIndicators[position - 1] = isNull ? -1 : 0;
    c->compiled = false;
    return 0;
}

int32_t legacyDefineColumn(LegacyHostArea* hda, int32_t cursor, uint32_t position, void* buffer, int32_t size,
                           uint16_t externalType, int16_t* indicator, void*, void*, void*, void*, int32_t) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr || c->stmt == nullptr) return badCursor(hda);
    bool known = externalType == LEGACY_EXT_NUMBER || externalType == LEGACY_EXT_STRING ||
                 externalType == LEGACY_EXT_VARCHAR;
    // A VARCHAR buffer needs at least 3 bytes: two for the length and one for text. The position
    // is not compared with the select list here, since the define reaches ZDX only when the cursor
    // is executed.
    if (!known || buffer == nullptr || size < (externalType == LEGACY_EXT_VARCHAR ? 3 : 1) || position == 0)
        return raise(hda, 1007, "ZDL-01007: variable not in select list");
    // Each Define has its own heap object, so the addresses of its length and indicator, which
    // defineOne gives to ZDX, do not move when the list grows.
    auto d = std::make_unique<Define>();
    d->position = position;
    d->buffer = static_cast<char*>(buffer);
    d->size = size;
    d->externalType = externalType;
    // The fallback indicator lets the fetch test for NULL even when the caller passed no
    // indicator.
    d->indicator = indicator != nullptr ? indicator : &d->ownIndicator;
    c->defines.push_back(std::move(d));
    return 0;
}

int32_t legacyExecuteFetch(LegacyHostArea* hda, int32_t cursor, uint32_t rows, uint32_t, uint32_t) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr || c->stmt == nullptr) return badCursor(hda);
    if (int32_t rc = bindAll(hda, *c); rc != 0) return rc;
    const bool query = isQuery(hda, *c);
    // A query runs with an iteration count of 0, which executes it without fetching, so the
    // defines can be set before the first row is read. Other statements need a count of 1 to run
    // once.
    if (ZDXStmtExecute(hda->svc, c->stmt, hda->err, query ? 0 : 1, 0, nullptr, nullptr, 0) != ZDX_SUCCESS)
        return failed(hda);
    c->compiled = true;
    if (!query) return 0;
    for (auto& d : c->defines)
        if (int32_t rc = defineOne(hda, *c, *d); rc != 0) return rc;
    int32_t status = ZDXStmtFetch2(c->stmt, hda->err, rows == 0 ? 1 : rows, ZDX_FETCH_NEXT, 0, 0);
    // ZDX_NO_DATA is let through because it can come with fewer rows than were asked for. The
    // fetched count read next decides whether there was a row.
    if (status != ZDX_SUCCESS && status != ZDX_NO_DATA) return failed(hda);
    uint32_t fetched = 0;
    ZDXAttrGet(c->stmt, ZDX_HTYPE_STMT, &fetched, nullptr, ZDX_ATTR_ROWS_FETCHED, hda->err);
    if (fetched == 0) return raise(hda, kNoRow, "ZDL-01403: no data found");
    for (auto& d : c->defines) {
        if (d->externalType != LEGACY_EXT_VARCHAR) continue;
        // A NULL gets the length 0. For "abc" the first two bytes hold 3 in the host's byte order,
        // and the text is already behind them.
        uint16_t n = *d->indicator == -1 ? 0 : static_cast<uint16_t>(d->length);
        std::memcpy(d->buffer, &n, sizeof n);
    }
    return 0;
}

int32_t legacyDescribeColumn(LegacyHostArea* hda, int32_t cursor, uint32_t position, int16_t* size, int16_t*,
                             uint16_t* displaySize, uint8_t* type, char* name, uint16_t* nameLength, uint16_t*,
                             uint8_t* precision, int8_t* scale, uint8_t* nullAllowed) {
    Cursor* c = cursorOf(hda, cursor);
    if (c == nullptr || c->stmt == nullptr) return badCursor(hda);
    if (int32_t rc = compile(hda, *c); rc != 0) return rc;
    void* p = nullptr;
    if (ZDXParamGet(c->stmt, ZDX_HTYPE_STMT, hda->err, &p, position) != ZDX_SUCCESS) return failed(hda);
    // All attributes are read into locals first, so a failed read leaves every output of the
    // caller untouched.
    uint16_t dataSize = 0, dataType = 0;
    uint32_t shown = 0;
    int16_t prec = 0;
    int8_t sc = 0;
    uint8_t nullable = 1;
    const char* text = nullptr;
    uint32_t textLength = 0;
    if (ZDXAttrGet(p, ZDX_DTYPE_PARAM, &dataSize, nullptr, ZDX_ATTR_DATA_SIZE, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &dataType, nullptr, ZDX_ATTR_DATA_TYPE, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &shown, nullptr, ZDX_ATTR_DISP_SIZE, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &prec, nullptr, ZDX_ATTR_PRECISION, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &sc, nullptr, ZDX_ATTR_SCALE, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &nullable, nullptr, ZDX_ATTR_IS_NULL, hda->err) != ZDX_SUCCESS ||
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &text, &textLength, ZDX_ATTR_NAME, hda->err) != ZDX_SUCCESS)
        return failed(hda);
    // Larger sizes are capped because the cast would wrap: 40000 would come out as -25536.
    if (size != nullptr) *size = static_cast<int16_t>(dataSize > 32767 ? 32767 : dataSize);
    if (displaySize != nullptr) *displaySize = static_cast<uint16_t>(shown > 65535 ? 65535 : shown);
    if (type != nullptr) *type = static_cast<uint8_t>(dataType);
    if (precision != nullptr) *precision = static_cast<uint8_t>(prec < 0 ? 0 : prec > 255 ? 255 : prec);
    if (scale != nullptr) *scale = sc;
    if (nullAllowed != nullptr) *nullAllowed = nullable;
    // The room comes in and the copied length goes out through the same variable. A 5-byte name
    // with room for 3 yields 3 bytes and the length 3, so the caller gets no sign of the cut.
    if (nameLength != nullptr) {
        uint32_t n = textLength < *nameLength ? textLength : *nameLength;
        if (name != nullptr && text != nullptr) std::memcpy(name, text, n);
        *nameLength = static_cast<uint16_t>(n);
    }
    return 0;
}

}  // extern "C"
