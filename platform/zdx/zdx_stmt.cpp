// Statements: prepare, the statement cache, execute, bind information and
// the binds themselves.
#include <cctype>
#include <cstring>

#include "engine/bfile.h"
#include "engine/codes.h"
#include "engine/convert.h"
#include "platform/number/number.h"
#include "platform/zdx/zdx_internal.h"
#include "platform/zdx/zdx_objects.h"

using namespace zdxi;

namespace {

// Brings a name to the form used for the statement's placeholders. One leading colon is dropped,
// then a name in double quotes loses them and keeps its case, while any other is put in upper
// case: :emp_id becomes EMP_ID and :"Emp" becomes Emp. A negative length means NUL-terminated
// text, and null gives an empty name.
std::string upperName(const char* p, int32_t length) {
    std::string s = p ? (length < 0 ? std::string(p) : std::string(p, static_cast<size_t>(length))) : std::string();
    if (!s.empty() && s.front() == ':') s.erase(0, 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The slot of a placeholder name, or npos.  The names are those of the
// statement's text, fixed once its placeholders are known; the index is
// made on first use.
size_t slotOfName(ZDXStmt* st, const std::string& name) {
    const auto& names = st->st->tr.slotNames;
    // Differing sizes are the sign that the index has not been made. Two statements may have
    // equally many names, so openResultSet empties the index when a descriptor gets another
    // cursor.
    if (st->slotNamed.size() != names.size()) {
        st->slotNamed.clear();
        for (size_t i = 0; i < names.size(); ++i) st->slotNamed.emplace(names[i], i);
    }
    auto it = st->slotNamed.find(name);
    return it == st->slotNamed.end() ? std::string::npos : it->second;
}

// The slot (distinct placeholder) of a bind, or npos.
size_t slotOfBind(ZDXStmt* st, const ZDXBind* b) {
    const auto& tr = st->st->tr;
    // Positions count every occurrence from 1, while slots count distinct placeholders. If the
    // occurrences have slots 0, 1, 0, then positions 1 and 3 both lead to slot 0. Position 0 marks
    // a bind made by name.
    if (b->position > 0) {
        if (b->position - 1 < tr.placeholders.size()) return tr.placeholders[b->position - 1].slot;
        return std::string::npos;
    }
    return slotOfName(st, b->name);
}

// For each slot, the bind that gives it its value: of the binds made for
// it, the one made last.  Made at the start of each execute.
void indexSlots(ZDXStmt* st) {
    // Emptied first, so a slot without a bind stays null. The binds are listed in the order they
    // were created, so a later one for the same slot replaces an earlier one.
    st->slotBinds.assign(st->st->tr.slotNames.size(), nullptr);
    for (auto* b : st->binds) {
        size_t slot = slotOfBind(st, b);
        // A bind without a slot has npos, which fails this comparison and is passed over.
        if (slot < st->slotBinds.size()) st->slotBinds[slot] = b;
    }
}

// Reads the index made by indexSlots, so it holds only for the execute that made it. Null means
// that no bind was made for the slot.
ZDXBind* bindOfSlot(ZDXStmt* st, size_t slot) {
    return slot < st->slotBinds.size() ? st->slotBinds[slot] : nullptr;
}

// Multiplied in 64 bits, so that a large array does not wrap the offset.
char* elementOf(void* base, uint64_t stride, uint32_t i) {
    return static_cast<char*>(base) + static_cast<uint64_t>(i) * stride;
}

// The engine calls this for the value of one slot in one iteration. An unbound slot gives kNoData,
// which differs from NULL: that is kOk with the empty Value. The indicator is read before the
// buffer, so a NULL never touches the value or length.
int getBindValue(void* ctx, size_t slot, uint32_t iteration, zeng::Value& out, zeng::Diag& d) {
    auto* st = static_cast<ZDXStmt*>(ctx);
    ZDXBind* b = bindOfSlot(st, slot);
    if (!b) return zeng::kNoData;
    out = zeng::Value{};
    if (b->indicator) {
        int16_t ind;
        // Copied rather than read through a pointer, because the caller's strides need not keep
        // the address aligned.
        std::memcpy(&ind, elementOf(b->indicator, b->indicatorSkip, iteration), sizeof ind);
        // Only -1 means NULL on the way in; with any other indicator the value is read.
        if (ind == -1) return zeng::kOk;
    }
    // Without a stride from ZDXBindArrayOfStruct the values lie side by side: with a valueSize of
    // 10, iteration 3 starts at byte 30.
    uint64_t stride = b->valueSkip ? b->valueSkip : static_cast<uint64_t>(b->valueSize > 0 ? b->valueSize : 0);
    if (b->dataType == ZDX_EXT_CLOB || b->dataType == ZDX_EXT_BLOB) {
        if (!b->value) return zeng::kOk;
        ZDXLobLocator* loc = nullptr;
        // The buffer holds pointers to locators and not the data, so the default step is the size
        // of a pointer and valueSize plays no part.
        std::memcpy(&loc, elementOf(b->value, b->valueSkip ? b->valueSkip : sizeof(void*), iteration), sizeof loc);
        if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_LOB)) return zeng::raise(d, zeng::code::kInvalidLob);
        // A locator that was never filled counts as NULL, whereas a pointer that is no LOB locator
        // was an error just above.
        if (!loc->initialised) return zeng::kOk;
        out.type = loc->clob ? SQLITE_TEXT : SQLITE_BLOB;
        out.bytes = loc->data;
        out.tag = loc->clob ? zeng::ValueTag::clob : zeng::ValueTag::blob;
        if (out.bytes.empty()) out.type = SQLITE_BLOB;   // an empty LOB is not NULL
        return zeng::kOk;
    }
    if (b->dataType == ZDX_EXT_BFILE) {
        if (!b->value) return zeng::kOk;
        ZDXLobLocator* loc = nullptr;
        std::memcpy(&loc, elementOf(b->value, b->valueSkip ? b->valueSkip : sizeof(void*), iteration), sizeof loc);
        if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_FILE)) return zeng::raise(d, zeng::code::kInvalidLob);
        if (!loc->initialised) return zeng::kOk;
        out.type = SQLITE_BLOB;
        // The value is the directory and file name in encoded form; the file itself is not read.
        out.bytes = zeng::encodeBfile(loc->directory, loc->fileName);
        return zeng::kOk;
    }
    // The declared size is the length unless the caller supplied an array of lengths.
    uint64_t length = b->valueSize > 0 ? static_cast<uint64_t>(b->valueSize) : 0;
    if (b->length) {
        // ZDXBindByPos and ZDXBindByName take 16-bit lengths, their second forms 32-bit ones.
        // Reading the wrong width would take in the neighbouring element.
        if (b->length16) {
            uint16_t l;
            std::memcpy(&l, elementOf(b->length, b->lengthSkip, iteration), sizeof l);
            length = l;
        } else {
            uint32_t l;
            std::memcpy(&l, elementOf(b->length, b->lengthSkip, iteration), sizeof l);
            length = l;
        }
        // A length beyond the declared size is cut to it, so reading stays within the element:
        // size 10 with length 14 reads 10 bytes. Without a declared size there is nothing to cut
        // to.
        if (b->valueSize > 0 && length > static_cast<uint64_t>(b->valueSize)) length = static_cast<uint64_t>(b->valueSize);
    }
    if (!b->value) return zeng::kOk;   // no buffer: NULL
    return zeng::fromExternal(b->dataType, elementOf(b->value, stride, iteration), length, out, d);
}

// The type and size a bind declares (a select item that is the bind alone).
bool declaredBind(void* ctx, size_t slot, zeng::ColumnType& out) {
    ZDXBind* b = bindOfSlot(static_cast<ZDXStmt*>(ctx), slot);
    // Comes before the size check because a BFILE's size is fixed and does not depend on the one
    // bound.
    if (b && b->dataType == ZDX_EXT_BFILE) {
        out = zeng::ColumnType{};
        out.type = zeng::kTypeBfile;
        out.size = zeng::kBfileSize;
        return true;
    }
    if (!b || b->valueSize <= 0) return false;
    out = zeng::ColumnType{};
    switch (b->dataType) {
    case ZDX_EXT_VARCHAR2:
    case ZDX_EXT_STRING:
    case ZDX_EXT_CHAR: {
        // The size of a ZDX_EXT_STRING includes its NUL: 11 declares 10 bytes, and 1 leaves
        // nothing, so no type is declared.
        int64_t bytes = b->valueSize - (b->dataType == ZDX_EXT_STRING ? 1 : 0);
        if (bytes <= 0) return false;
        out.type = b->dataType == ZDX_EXT_CHAR ? zeng::kTypeChar : zeng::kTypeVarchar2;
        out.size = static_cast<uint32_t>(bytes > zeng::kMaxVarchar2 ? zeng::kMaxVarchar2 : bytes);
        // A limit in characters is passed on beside the byte size.
        if (b->maxChars > 0) {
            out.charSemantics = true;
            out.charLength = b->maxChars;
        }
        return true;
    }
    case ZDX_EXT_NUMBER:
    case ZDX_EXT_INTEGER:
    case ZDX_EXT_FLOAT:
    case ZDX_EXT_UNSIGNED:
        out.type = zeng::kTypeNumber;
        out.size = 22;
        out.scale = -127;
        return true;
    default: return false;
    }
}

// A value a block assigns to element `element` of a bind (an OUT placeholder).
int putElementValue(ZDXStmt* st, ZDXBind* b, uint32_t element, const zeng::Value& v, zeng::Diag& d) {
    // Both helpers do nothing when the caller gave no array for them. The length is written in the
    // width the bind was made with.
    auto setLength = [&](uint32_t n) {
        if (!b->length) return;
        char* at = elementOf(b->length, b->lengthSkip, element);
        if (b->length16) { uint16_t x = static_cast<uint16_t>(n); std::memcpy(at, &x, 2); }
        else std::memcpy(at, &n, 4);
    };
    auto setIndicator = [&](int16_t x) {
        if (b->indicator) std::memcpy(elementOf(b->indicator, b->indicatorSkip, element), &x, 2);
    };
    // Cursors arrive through putBindCursor instead.
    if (b->dataType == ZDX_EXT_RSET) return zeng::raise(d, zeng::code::kInconsistentTypes, "a cursor bind takes no value");
    if (b->dataType == ZDX_EXT_CLOB || b->dataType == ZDX_EXT_BLOB) {
        ZDXLobLocator* loc = nullptr;
        if (b->value) std::memcpy(&loc, b->value, sizeof loc);
        if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_LOB)) return zeng::raise(d, zeng::code::kInvalidLob);
        loc->initialised = true;
        loc->clob = b->dataType == ZDX_EXT_CLOB;
        loc->temporary = false;
        loc->data = v.bytes;
        setIndicator(0);
        return zeng::kOk;
    }
    if (b->dataType == ZDX_EXT_BFILE) {
        // A file locator takes a BFILE value's names; NULL leaves it not initialised.
        ZDXLobLocator* loc = nullptr;
        if (b->value) std::memcpy(&loc, elementOf(b->value, b->valueSkip ? b->valueSkip : sizeof(void*), element), sizeof loc);
        if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_FILE)) return zeng::raise(d, zeng::code::kInvalidLob);
        std::string directory, file;
        bool isNull = v.type == SQLITE_NULL;
        // Checked before the locator is changed, so a value of the wrong kind leaves its old names
        // in place. NULL passes and clears them below.
        if (!isNull && (v.type != SQLITE_BLOB || !zeng::decodeBfile(v.bytes, directory, file)))
            return zeng::raise(d, zeng::code::kInconsistentTypes,
                               v.type == SQLITE_TEXT ? "expected BFILE got CHAR" : "expected BFILE got NUMBER");
        loc->initialised = !isNull;
        loc->clob = false;
        loc->temporary = false;
        loc->data.clear();
        loc->directory = directory;
        loc->fileName = file;
        setIndicator(isNull ? -1 : 0);
        return zeng::kOk;
    }
    // toExternal converts the cell of a fetched column, so the value is dressed up as one. The
    // cell only points into v, which must outlive the conversion.
    zeng::Cell c;
    c.type = v.type;
    c.i = v.i;
    c.d = v.d;
    c.p = v.bytes.data();
    c.n = v.bytes.size();
    zeng::ColumnInfo col;
    col.type.type = v.type == SQLITE_TEXT ? zeng::kTypeVarchar2 : zeng::kTypeNumber;
    zeng::OutValue o;
    if (!b->value) return zeng::raise(d, zeng::code::kNotAllBound);
    uint64_t size = static_cast<uint64_t>(b->valueSize > 0 ? b->valueSize : 0);
    // The same step as in getBindValue, so values go back where the inputs were read: element 2 of
    // size 20 is at byte 40.
    uint64_t stride = b->valueSkip ? b->valueSkip : size;
    int rc = zeng::toExternal(*st->st->session, col, c, b->dataType, elementOf(b->value, stride, element), size, o, d);
    // Only kError ends the call here. With any other result the indicator, length and return code
    // are still written, and they tell the caller how the value fared.
    if (rc == zeng::kError) return rc;
    setIndicator(o.indicator);
    setLength(o.length);
    // The stride is in bytes but the array is of 16-bit codes, hence the halving: with a stride of
    // 8, element 2 is at index 8. No stride means a step of one code.
    if (b->returnCode) b->returnCode[element * (b->returnCodeSkip / 2 ? b->returnCodeSkip / 2 : 1)] = o.returnCode;
    return zeng::kOk;
}

// A single OUT value goes to element 0. A missing bind is an error here, since the value would
// have nowhere to go.
int putBindValue(void* ctx, size_t slot, const zeng::Value& v, zeng::Diag& d) {
    auto* st = static_cast<ZDXStmt*>(ctx);
    ZDXBind* b = bindOfSlot(st, slot);
    if (!b) return zeng::raise(d, zeng::code::kNotAllBound);
    return putElementValue(st, b, 0, v, d);
}

// Array binds: the elements a block may fill, one element, the count.
uint32_t bindCapacity(void* ctx, size_t slot) {
    // 0 stands for a bind that is no array as well as for a slot without a bind.
    ZDXBind* b = bindOfSlot(static_cast<ZDXStmt*>(ctx), slot);
    return b ? b->maxElements : 0;
}

int putBindElement(void* ctx, size_t slot, uint32_t element, const zeng::Value& v, zeng::Diag& d) {
    auto* st = static_cast<ZDXStmt*>(ctx);
    ZDXBind* b = bindOfSlot(st, slot);
    if (!b) return zeng::raise(d, zeng::code::kNotAllBound);
    // A bind without maxElements still has room for one value, element 0. The check comes before
    // any write because the buffers are the caller's and end there.
    uint32_t cap = b->maxElements ? b->maxElements : 1;
    if (element >= cap) return zeng::raise(d, zeng::code::kArgumentInvalid, "array element beyond the bind's size");
    return putElementValue(st, b, element, v, d);
}

void setBindCount(void* ctx, size_t slot, uint32_t count) {
    ZDXBind* b = bindOfSlot(static_cast<ZDXStmt*>(ctx), slot);
    // Writes through the address given at bind time, so the caller's counter must still exist when
    // the statement runs.
    if (b && b->currentElements) *b->currentElements = count;
}

// Declared ahead because adoptCursor needs it.
void rebuildParams(ZDXStmt* st);

// Makes `target` the handle of a cursor the engine opened: a fetchable
// query of the parent's session, with no text of its own.
void adoptCursor(ZDXStmt* target, ZDXStmt* parent, std::unique_ptr<zeng::Statement> cursor) {
    // The defines describe columns of the cursor being replaced. They are freed, so handles to
    // them that the caller still has are no longer valid.
    for (auto* df : target->defines) delete df;
    target->defines.clear();
    target->st = std::move(cursor);
    // Taken from the parent so that the cursor goes stale together with the session that opened
    // it.
    target->svc = parent->svc;
    target->session = parent->session;
    target->generation = parent->generation;
    target->piece = PieceState{};
    target->lastFetched = 0;
    // The engine has opened the cursor already, so rows can be fetched without an execute.
    target->queryOpen = true;
    // Keeps the handle out of the statement cache, as it has no text to be found by, and lets
    // ZDXResultSetToStmt accept it.
    target->cursorOnly = true;
    // Must follow the move of the cursor above, since it reads the new statement's columns.
    rebuildParams(target);
}

// A cursor a block opened for a REF CURSOR bind: the bound descriptor (or
// statement handle) takes it.
int putBindCursor(void* ctx, size_t slot, std::unique_ptr<zeng::Statement>& cursor, zeng::Diag& d) {
    auto* st = static_cast<ZDXStmt*>(ctx);
    ZDXBind* b = bindOfSlot(st, slot);
    if (!b) return zeng::raise(d, zeng::code::kNotAllBound);
    if (b->dataType != ZDX_EXT_RSET || !b->value)
        return zeng::raise(d, zeng::code::kInconsistentTypes, "a cursor assigned to a bind that is not a cursor");
    void* h = nullptr;
    // The bound buffer holds a descriptor or handle pointer. The descriptor is tried first, then
    // the statement handle.
    std::memcpy(&h, b->value, sizeof h);
    ZDXStmt* target = as<ZDXResultSet>(h, ZDX_DTYPE_RSET);
    if (!target) target = as<ZDXStmt>(h, ZDX_HTYPE_STMT);
    // The running statement itself is refused: adopting the cursor would destroy it in the middle
    // of its own execute.
    if (!target || target == st) return zeng::raise(d, zeng::code::kInvalidHandleType);
    // Ownership passes only here; after an error above the cursor is still the engine's.
    adoptCursor(target, st, std::move(cursor));
    if (b->indicator) {
        int16_t zero = 0;
        std::memcpy(b->indicator, &zero, 2);
    }
    return zeng::kOk;
}

// Makes one parameter per select item from the statement's present columns. The earlier ones are
// freed, so parameter pointers obtained before are no longer valid.
void rebuildParams(ZDXStmt* st) {
    st->params.clear();
    for (const auto& c : st->st->columns) {
        auto p = std::make_unique<ZDXParam>();
        p->type = ZDX_DTYPE_PARAM;
        p->env = st->env;
        p->column = c;
        p->ptype = ZDX_PTYPE_COL;
        // Names of object types are looked up through the session, so without one this is left
        // out.
        if (st->st->session) nameObjectParam(*p, *st->st->session);
        st->params.push_back(std::move(p));
    }
}

// Validates a statement handle and its session for a call.
zeng::Session* callSession(ZDXStmt* st, ZDXError* err) {
    // Tells a handle that was never prepared from one whose session is gone; the second is left to
    // liveSession, which needs the service context.
    if (!st->st || !st->svc) {
        fail(err, zeng::code::kNotPrepared);
        return nullptr;
    }
    return liveSession(st, err);
}

// Any engine result not named here counts as an error.
int32_t statusOf(int rc) {
    if (rc == zeng::kOk) return ZDX_SUCCESS;
    if (rc == zeng::kSuccessWithInfo) return ZDX_SUCCESS_WITH_INFO;
    if (rc == zeng::kNoData) return ZDX_NO_DATA;
    return ZDX_ERROR;
}

// The common part of the four bind calls; position 0 means a bind by name. It records addresses
// only: the caller's buffers are read and written during execute, so they must stay valid until
// then and may be refilled between executes.
int32_t bindCommon(ZDXStmt* st, ZDXBind** bindp, ZDXError* err, uint32_t position, std::string name, void* value,
                   int64_t valueSize, uint16_t type, void* indicator, void* length, bool length16, uint16_t* returnCode,
                   uint32_t maxElements, uint32_t* currentElements) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !bindp || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(st->env, "ZDXBind", err);
    if (!callSession(st, err)) return ZDX_ERROR;
    zeng::Diag d;
    // The placeholders must be known before a position or name can be checked against them.
    if (zeng::statementPlaceholders(*st->st, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    const auto& tr = st->st->tr;
    if (position > 0 && position > tr.placeholders.size()) return fail(err, zeng::code::kBadBindVariable);
    if (position == 0 && slotOfName(st, name) == std::string::npos) return fail(err, zeng::code::kBadBindVariable);
    // A second bind of the same position or name takes over its handle.
    ZDXBind*& b = position > 0 ? st->bindAtPosition[position] : st->bindNamed[name];
    // b refers to the entry in the map, which is null for a position or name seen for the first
    // time. Assigning it therefore also registers the handle for the next bind.
    if (!b) {
        b = new ZDXBind;
        b->type = ZDX_HTYPE_BIND;
        b->env = st->env;
        b->stmt = st;
        // Grows with each new handle; ZDXStmtGetBindInfo uses it to tell which of two binds was
        // made later.
        b->order = st->binds.size();
        st->binds.push_back(b);
    }
    // A handle taken over gets all these values anew, but keeps the strides from
    // ZDXBindArrayOfStruct and its maxChars, which are not set here.
    b->position = position;
    b->name = std::move(name);
    b->value = value;
    b->valueSize = valueSize;
    b->dataType = type;
    b->indicator = indicator;
    b->length = length;
    b->length16 = length16;
    b->returnCode = returnCode;
    b->maxElements = maxElements;
    b->currentElements = currentElements;
    *bindp = b;
    return ZDX_SUCCESS;
}

}  // namespace

namespace zdxi {

// Finds a result set under either type, because ZDXResultSetToStmt changes the type while the
// object stays what it was. The cast then gives null for an ordinary statement handle.
ZDXResultSet* resultSet(const void* h) {
    auto* hdr = static_cast<Header*>(const_cast<void*>(h));
    if (!hdr || hdr->mark != kMark || (hdr->type != ZDX_DTYPE_RSET && hdr->type != ZDX_HTYPE_STMT)) return nullptr;
    return dynamic_cast<ZDXResultSet*>(hdr);
}

void openResultSet(ZDXResultSet* target, ZDXStmt* parent, std::unique_ptr<zeng::Statement> cursor) {
    // A nested cursor's descriptor is reused row after row: the binds of the
    // previous row's statement go with it.
    for (auto* b : target->binds) delete b;
    target->binds.clear();
    // These maps and lists point to the binds just freed, so they have to go with them.
    target->bindAtPosition.clear();
    target->bindNamed.clear();
    // Must be emptied by hand: slotOfName makes its index anew only when the number of names
    // differs, and the next row's statement may have just as many.
    target->slotNamed.clear();
    target->slotBinds.clear();
    adoptCursor(target, parent, std::move(cursor));
    // ZDXResultSetToStmt may have turned the descriptor into a statement handle for the previous
    // row.
    target->type = ZDX_DTYPE_RSET;
}

}  // namespace zdxi

extern "C" {

// Looks for a released statement first and prepares a new one only when there is none. Whoever
// receives a handle has it alone until ZDXStmtRelease.
int32_t ZDXStmtPrepare2(ZDXSvcCtx* svc, ZDXStmt** stmtp, ZDXError* err, const char* text, uint32_t length,
                        const char* key, uint32_t keyLength, uint32_t, uint32_t mode) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !stmtp || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXStmtPrepare2", err);
    zeng::Session* s = sessionOf(svc, err);
    if (!s) return ZDX_ERROR;
    std::string_view sql = text ? std::string_view(text, length) : std::string_view();
    // The caller's key takes the place of the text, so the same key must be given again to find
    // the statement.
    std::string cacheKey = key && keyLength ? std::string(key, keyLength) : std::string(sql);
    while (!cacheKey.empty() && cacheKey.back() == '\0') cacheKey.pop_back();
    // The statement cache: a released statement of the same text (or key).
    for (auto it = svc->cache.begin(); it != svc->cache.end(); ++it) {
        ZDXStmt* c = *it;
        // Session and generation must match too: a statement from an engine session since closed
        // cannot run in the present one.
        if (c->cacheKey == cacheKey && c->st && c->session == svc->session && c->generation == svc->session->generation) {
            // Taken out of the cache so that a second prepare of the same text cannot hand out the
            // same handle. Erasing ends the use of the iterator, which is why the loop returns
            // from here.
            svc->cache.erase(it);
            c->inCache = false;
            // The defines point to buffers of the previous user and are dropped; the new one
            // defines its own.
            for (auto* df : c->defines) delete df;
            c->defines.clear();
            c->piece = PieceState{};
            *stmtp = c;
            return ZDX_SUCCESS;
        }
    }
    // Nothing was found in the cache. A search-only call fails at this point whether or not it
    // brought a text; any other needs one to prepare.
    if (!text && !(mode & ZDX_PREP2_CACHE_SEARCHONLY)) return fail(err, zeng::code::kArgumentInvalid, "statement text");
    if (mode & ZDX_PREP2_CACHE_SEARCHONLY) return fail(err, zeng::code::kArgumentInvalid, "no cached statement for the key");
    auto* st = new ZDXStmt;
    st->type = ZDX_HTYPE_STMT;
    adopt(svc->env, st);
    st->svc = svc;
    st->session = svc->session;
    // Noted for the comparisons that later decide whether the statement still belongs to a live
    // engine session.
    st->generation = svc->session->generation;
    st->cacheKey = cacheKey;
    zeng::Diag d;
    zeng::prepareStatement(*s, sql, st->st, d);
    *stmtp = st;
    return ZDX_SUCCESS;
}

int32_t ZDXStmtRelease(ZDXStmt* st, ZDXError* err, const char*, uint32_t, uint32_t) {
    // The error records of the statement's last call stay for the caller
    // to read after the release: it reports nothing of its own.
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !as<ZDXError>(err, ZDX_HTYPE_ERROR)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(st->env, "ZDXStmtRelease", err);
    ZDXSvcCtx* svc = st->svc;
    // A second release of a cached statement changes nothing; it would otherwise stand in the
    // cache twice.
    if (st->inCache) return ZDX_SUCCESS;
    // The cursor is closed only while the engine session it was prepared in is still the current
    // one; after a new logon or a reopening that session is gone.
    if (st->st && st->svc && st->svc->session == st->session && st->session && st->session->engine &&
        st->session->generation == st->generation)
        zeng::closeCursor(*st->st);
    st->queryOpen = false;
    // Only a statement with its own text and a live session is worth keeping. All others are freed
    // below, and their handles end with this call.
    if (!st->cursorOnly && svc && svc->cacheSize > 0 && st->st && svc->session == st->session && svc->session->engine &&
        svc->session->generation == st->generation) {
        st->inCache = true;
        // The newest stands in front and the surplus is taken from the back: with a cacheSize of
        // 2, releasing A, B and C leaves C and B and frees A.
        svc->cache.push_front(st);
        while (svc->cache.size() > svc->cacheSize) {
            ZDXStmt* old = svc->cache.back();
            svc->cache.pop_back();
            release(old);
        }
        return ZDX_SUCCESS;
    }
    release(st);
    return ZDX_SUCCESS;
}

int32_t ZDXStmtExecute(ZDXSvcCtx* svc, ZDXStmt* st, ZDXError* err, uint32_t iterations, uint32_t,
                       const void*, void*, uint32_t mode) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !begin(err))
        return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXStmtExecute", err);
    // A statement runs only on the service context it was prepared with.
    if (st->svc != svc) return fail(err, zeng::code::kNotLoggedOn);
    zeng::Session* s = callSession(st, err);
    if (!s) return ZDX_ERROR;
    // Estimates the size of the request for the round trip: a fixed part, the text and the
    // declared size of each bind, counted once however many iterations run.
    uint64_t received = kRequestBytes + st->st->text.size();
    for (const ZDXBind* b : st->binds) received += b->valueSize > 0 ? static_cast<uint64_t>(b->valueSize) : 0;
    RoundTrip trip(s, st, true, received);
    // A break that arrived after the previous call ended must not stop this one.
    zeng::clearBreak(*s);
    // The state of the last execution is cleared before the new one runs, so that after a failure
    // no rows of the old one can be fetched.
    st->piece = PieceState{};
    st->lastFetched = 0;
    st->queryOpen = false;
    zeng::Diag d;
    // Run so that the slot names are known to indexSlots. Its messages are dropped, leaving d to
    // the execution alone.
    zeng::statementPlaceholders(*st->st, d);
    d.clear();
    indexSlots(st);
    // The engine reaches the binds through these functions, with st as their context. They are
    // given by position, so their order must match that of BindSource.
    zeng::BindSource src{st,           getBindValue,  putBindValue,  bindCapacity,
                         putBindElement, setBindCount, putBindCursor, declaredBind};
    // Only these two bits concern the engine; the rest of the mode stays on this side.
    uint32_t engineMode = mode & (ZDX_DESCRIBE_ONLY | ZDX_COMMIT_ON_SUCCESS);
    bool query = st->st->cls.cls == zeng::StatementClass::query;
    // For a query the iterations are the number of rows to fetch at once, so it is executed a
    // single time; other statements run that many times.
    int rc = zeng::executeStatement(*st->st, src, query ? 1 : iterations, engineMode, d);
    // The columns are certain only after the engine has seen the statement. This also serves a
    // describe-only call, which ends without rows.
    if (query) rebuildParams(st);
    if (s->instance.reopenWanted) {
        // The database opened or closed under the session: it goes on, on
        // what it may reach now (this statement is done with the old one).
        int32_t again = rebeginSession(svc, err);
        if (again != ZDX_SUCCESS) return again;
    }
    if (rc == zeng::kError) return report(err, d, ZDX_ERROR);
    // A describe-only call leaves queryOpen false, since no rows were asked for.
    if (query && !(mode & ZDX_DESCRIBE_ONLY)) {
        st->queryOpen = true;
        if (iterations > 0) {
            report(err, d, ZDX_SUCCESS);
            int32_t frc = ZDXStmtFetch2(st, err, iterations, ZDX_FETCH_NEXT, 0, 0);
            // Getting fewer rows than asked for is still success: of 100 wanted, 40 fetched gives
            // ZDX_SUCCESS, while 0 fetched gives ZDX_NO_DATA.
            if (frc == ZDX_NO_DATA && st->lastFetched > 0) return ZDX_SUCCESS;
            return frc;
        }
    }
    if (query && (mode & ZDX_COMMIT_ON_SUCCESS) && zeng::commitTransaction(*s, d) != zeng::kOk)
        return report(err, d, ZDX_ERROR);
    return report(err, d, statusOf(rc));
}

int32_t ZDXStmtGetBindInfo(ZDXStmt* st, ZDXError* err, uint32_t size, uint32_t start, int32_t* found, char* names[],
                           uint8_t nameLengths[], char* indicatorNames[], uint8_t indicatorNameLengths[],
                           uint8_t duplicates[], ZDXBind* handles[]) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(st->env, "ZDXStmtGetBindInfo", err);
    if (!callSession(st, err)) return ZDX_ERROR;
    zeng::Diag d;
    if (zeng::statementPlaceholders(*st->st, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    const auto& ph = st->st->tr.placeholders;
    if (found) *found = 0;
    // Occurrences are counted from 1; 0 is taken as the first.
    if (start == 0) start = 1;
    if (ph.empty() || start > ph.size()) return ZDX_NO_DATA;
    size_t total = ph.size();
    size_t n = total - (start - 1);
    // A negative total tells the caller that the arrays were too small. With 5 placeholders, start
    // 1 and size 3, found is -5 and 3 entries are filled; going on from start 4 gives 5 and the
    // last 2.
    if (found) *found = n > size ? -static_cast<int32_t>(total) : static_cast<int32_t>(total);
    if (n > size) n = size;
    for (size_t i = 0; i < n; ++i) {
        const zeng::Placeholder& p = ph[start - 1 + i];
        // Points into the statement's own placeholder list, so the caller must not free or change
        // it, nor use it after the statement is gone.
        if (names) names[i] = const_cast<char*>(p.name.c_str());
        // The length array has one byte per name, so longer names are given as 255.
        if (nameLengths) nameLengths[i] = static_cast<uint8_t>(p.name.size() > 255 ? 255 : p.name.size());
        if (indicatorNames) indicatorNames[i] = nullptr;
        if (indicatorNameLengths) indicatorNameLengths[i] = 0;
        if (duplicates) duplicates[i] = p.duplicate ? 1 : 0;
        if (handles) {
            // The bind of this occurrence's position or of its name, whichever was made last.
            auto byPosition = st->bindAtPosition.find(static_cast<uint32_t>(start + i));
            auto byName = st->bindNamed.find(p.name);
            ZDXBind* a = byPosition == st->bindAtPosition.end() ? nullptr : byPosition->second;
            ZDXBind* b = byName == st->bindNamed.end() ? nullptr : byName->second;
            // With a bind by position and one by name, the higher order wins; with neither, the
            // entry is null.
            handles[i] = !a ? b : !b ? a : (a->order > b->order ? a : b);
        }
    }
    return ZDX_SUCCESS;
}

int32_t ZDXStmtGetNextResult(ZDXStmt* st, ZDXError* err, void** result, uint32_t* resultType, uint32_t) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !begin(err)) return ZDX_INVALID_HANDLE;
    // Cleared before anything else, so that ZDX_NO_DATA and errors leave no old handle in the
    // caller's variables.
    if (result) *result = nullptr;
    if (resultType) *resultType = 0;
    // The cursors a block returned (DBMS_SQL.RETURN_RESULT), one per call,
    // each a new statement handle of the environment.
    if (!st->st || st->st->implicitResults.empty()) return ZDX_NO_DATA;
    if (!callSession(st, err)) return ZDX_ERROR;
    // Taken from the front and removed, so the results come in the order the block returned them
    // and each is given out once.
    std::unique_ptr<zeng::Statement> cursor = std::move(st->st->implicitResults.front());
    st->st->implicitResults.erase(st->st->implicitResults.begin());
    auto* h = new ZDXStmt;
    h->type = ZDX_HTYPE_STMT;
    // The environment becomes the owner, so the handle is freed with it at the latest.
    adopt(st->env, h);
    adoptCursor(h, st, std::move(cursor));
    if (result) *result = h;
    if (resultType) *resultType = ZDX_RESULT_TYPE_SELECT;
    return ZDX_SUCCESS;
}

int32_t ZDXResultSetToStmt(ZDXResultSet* rs, ZDXError* err) {
    if (!as<ZDXResultSet>(rs, ZDX_DTYPE_RSET) || !begin(err)) return ZDX_INVALID_HANDLE;
    // Only a descriptor a block opened a cursor into has rows to give.
    if (!rs->st || !rs->cursorOnly) return fail(err, zeng::code::kNotExecuted);
    // Only the type changes. The address stays the same but now passes as a statement handle and
    // no longer as a descriptor, until openResultSet sets it back.
    rs->type = ZDX_HTYPE_STMT;
    return ZDX_SUCCESS;
}

int32_t ZDXBindByPos(ZDXStmt* st, ZDXBind** bind, ZDXError* err, uint32_t position, void* value, int32_t valueSize,
                     uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode, uint32_t maxElements,
                     uint32_t* currentElements, uint32_t) {
    // Refused here because bindCommon would take position 0 for a bind by name.
    if (position == 0) return as<ZDXStmt>(st, ZDX_HTYPE_STMT) && begin(err) ? fail(err, zeng::code::kBadBindVariable) : ZDX_INVALID_HANDLE;
    return bindCommon(st, bind, err, position, {}, value, valueSize, type, indicator, length, true, returnCode,
                      maxElements, currentElements);
}

// Differs from ZDXBindByPos in taking a 64-bit value size and 32-bit lengths; the false below
// records that width for the reads and writes of the length array.
int32_t ZDXBindByPos2(ZDXStmt* st, ZDXBind** bind, ZDXError* err, uint32_t position, void* value, int64_t valueSize,
                      uint16_t type, void* indicator, uint32_t* length, uint16_t* returnCode, uint32_t maxElements,
                      uint32_t* currentElements, uint32_t) {
    if (position == 0) return as<ZDXStmt>(st, ZDX_HTYPE_STMT) && begin(err) ? fail(err, zeng::code::kBadBindVariable) : ZDX_INVALID_HANDLE;
    return bindCommon(st, bind, err, position, {}, value, valueSize, type, indicator, length, false, returnCode,
                      maxElements, currentElements);
}

int32_t ZDXBindByName(ZDXStmt* st, ZDXBind** bind, ZDXError* err, const char* name, int32_t nameLength, void* value,
                      int32_t valueSize, uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode,
                      uint32_t maxElements, uint32_t* currentElements, uint32_t) {
    // Position 0 sends bindCommon to the name, which has been put in the form of the statement's
    // placeholder names.
    return bindCommon(st, bind, err, 0, upperName(name, nameLength), value, valueSize, type, indicator, length, true,
                      returnCode, maxElements, currentElements);
}

int32_t ZDXBindByName2(ZDXStmt* st, ZDXBind** bind, ZDXError* err, const char* name, int32_t nameLength, void* value,
                       int64_t valueSize, uint16_t type, void* indicator, uint32_t* length, uint16_t* returnCode,
                       uint32_t maxElements, uint32_t* currentElements, uint32_t) {
    return bindCommon(st, bind, err, 0, upperName(name, nameLength), value, valueSize, type, indicator, length, false,
                      returnCode, maxElements, currentElements);
}

int32_t ZDXBindArrayOfStruct(ZDXBind* bind, ZDXError* err, uint32_t valueSkip, uint32_t indicatorSkip,
                             uint32_t lengthSkip, uint32_t returnCodeSkip) {
    if (!as<ZDXBind>(bind, ZDX_HTYPE_BIND) || !begin(err)) return ZDX_INVALID_HANDLE;
    // Steps in bytes from one element to the next, for values that lie inside an array of
    // structures: a valueSkip of 48 puts the value of iteration 2 at byte 96. A valueSkip of 0
    // brings back values lying side by side.
    bind->valueSkip = valueSkip;
    bind->indicatorSkip = indicatorSkip;
    bind->lengthSkip = lengthSkip;
    bind->returnCodeSkip = returnCodeSkip;
    return ZDX_SUCCESS;
}

// Object binds are not supported, so a valid handle gets an error and the bind stays as it was.
int32_t ZDXBindObject(ZDXBind* bind, ZDXError* err, const ZDXType*, void**, uint32_t*, void**, uint32_t*) {
    if (!as<ZDXBind>(bind, ZDX_HTYPE_BIND) || !begin(err)) return ZDX_INVALID_HANDLE;
    return fail(err, zeng::code::kUnimplemented, "object types");
}

}  // extern "C"
