// The statements of a connection: PREPARE, DESCRIBE SELECT LIST, OPEN and
// CLOSE of the cursor, array FETCH into a descriptor, EXECUTE (with a
// descriptor as its input, for n rows), EXECUTE IMMEDIATE and COMMIT.
//
// A descriptor entry's row buffers are handed to the call interface as they
// are: a type with a length in front of the data becomes a define or bind
// whose length array is that front, with the row size as its stride, so a
// batch moves between the two connections without a copy.
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/codes.h"
#include "platform/esql/esql_internal.h"

namespace zesql::detail {

namespace {

// Compared with the handle's ZDX_ATTR_STMT_TYPE in prepareHandle. The result, st.query, decides
// whether DESCRIBE has a list to give, how many iterations OPEN asks for, and whether a cursor
// becomes open.
constexpr uint16_t kStatementTypeSelect = 1;

// How one descriptor entry meets the call interface.
struct Road {
    uint16_t zdxType = 0;
    char* value = nullptr;       // row 0's data
    int64_t valueSize = 0;       // bytes of data a row may hold
    void* length = nullptr;      // row 0's length, or null
    // True when the length in front of the data is two bytes wide. Such entries must go through
    // ZDXDefineByPos and ZDXBindByPos, whose length arrays are uint16_t; the "2" calls take
    // uint32_t.
    bool length16 = false;
    uint32_t stride = 0;         // bytes from row to row
    bool varnum = false;         // a number image: its length is its first byte
    // Each row holds a Rowid pointer, not text, so fetch and bindAll move the text through a
    // scratch buffer instead of handing over `value`.
    bool rowid = false;
};

// Turns entry i into addresses and strides; false means an unknown type or a row too small for it,
// and r must then not be used. lengths[i] is the whole row size, prefix included, and doubles as
// the stride. A kExtVarchar row of 22 bytes gives 20 bytes of data at base + 2 and its length at
// base; the next row's length is at base + 22 and its data at base + 24.
bool roadOf(const Descriptor& d, uint32_t i, Road& r) {
    auto* base = static_cast<char*>(d.values[i]);
    uint32_t L = d.lengths[i];
    r = Road{};
    r.stride = L;
    switch (d.types[i]) {
    case kExtString: r = {ZDX_EXT_STRING, base, L, nullptr, false, L}; return L > 0;
    case kExtChar: r = {ZDX_EXT_CHAR, base, L, nullptr, false, L}; return L > 0;
    case kExtVarnum:
        r = {ZDX_EXT_NUMBER, base, L, nullptr, false, L};
        r.varnum = true;
        return L >= 2;
    // The data size is fixed at 7, but the stride stays L, so rows may be padded: with L = 8, row
    // 1 starts at base + 8.
    case kExtDate: r = {ZDX_EXT_DATE, base, 7, nullptr, false, L}; return L >= 7;
    case kExtVarchar: r = {ZDX_EXT_VARCHAR2, base + 2, int64_t{L} - 2, base, true, L}; return L > 2;
    case kExtVarraw: r = {ZDX_EXT_RAW, base + 2, int64_t{L} - 2, base, true, L}; return L > 2;
    // The prefix is four bytes here, so length16 stays false and the uint32_t calls are used.
    // Whether the column is raw comes from the type that describeInto left in `described`; without
    // that array the entry is treated as character data.
    case kExtLongVarchar: {
        uint16_t t = d.described ? d.described[i] : 0;
        r = {t == ZDX_TYPE_LONG_RAW ? ZDX_EXT_LONG_RAW : ZDX_EXT_LONG, base + 4, int64_t{L} - 4, base, false, L};
        return L > 4;
    }
    case kExtRowid:
        r.rowid = true;
        r.zdxType = ZDX_EXT_STRING;
        r.stride = L;
        r.value = base;
        return L >= sizeof(Rowid*);
    default: return false;
    }
}

// The select list of an executed (or described) query into the descriptor.
int32_t describeInto(Runtime& rt, Connection& c, Statement& st, Descriptor& d) {
    // Needs a handle that was executed, if only with ZDX_DESCRIBE_ONLY, as describe sees to before
    // calling this.
    uint32_t count = 0;
    if (ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &count, nullptr, ZDX_ATTR_PARAM_COUNT, c.err) != ZDX_SUCCESS)
        return failFrom(rt, c.err, nullptr, zeng::code::kNotExecuted);
    // Too few entries is reported as success with a negative count, and no entry is touched. For
    // 12 columns and room for 10, found becomes -12, which tells the program how many entries to
    // provide before it describes again.
    if (count > d.entries) {
        d.found = -static_cast<int32_t>(count);
        return succeed(rt);
    }
    for (uint32_t i = 0; i < count; ++i) {
        void* p = nullptr;
        if (ZDXParamGet(st.handle, ZDX_HTYPE_STMT, c.err, &p, i + 1) != ZDX_SUCCESS)
            return failFrom(rt, c.err, nullptr, zeng::code::kNotInSelectList);
        uint16_t type = 0, size = 0;
        int16_t precision = 0;
        int8_t scale = 0;
        uint8_t nullable = 1;
        const char* name = nullptr;
        uint32_t nameLength = 0;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &size, nullptr, ZDX_ATTR_DATA_SIZE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &precision, nullptr, ZDX_ATTR_PRECISION, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &scale, nullptr, ZDX_ATTR_SCALE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &nullable, nullptr, ZDX_ATTR_IS_NULL, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &name, &nameLength, ZDX_ATTR_NAME, c.err);
        // The plain type is kept apart from types[i], which also carries the null flag and is the
        // program's to overwrite. roadOf compares types[i] as a whole, flag included, so an
        // external type has to be there before FETCH.
        d.described[i] = type;
        d.types[i] = static_cast<uint16_t>(type | (nullable ? kNullAllowed : 0));
        // A number packs precision and scale instead of a byte size: precision 7 and scale 2 give
        // 7 * 256 + 2 = 1794. Scale goes through uint8_t so that a negative one fills only the low
        // byte: -2 becomes 254, giving 2046. The program must replace this value with a row size
        // before FETCH.
        if (type == ZDX_TYPE_NUMBER)
            d.lengths[i] = (static_cast<uint32_t>(precision & 0xFF) << 8) | static_cast<uint8_t>(scale);
        else if (type == ZDX_TYPE_LONG || type == ZDX_TYPE_LONG_RAW)
            d.lengths[i] = 0;
        else
            d.lengths[i] = size;
        // A longer name is cut to nameMax[i], and no NUL is added; nameLengths[i] is the only mark
        // of where it ends.
        uint32_t n = nameLength < d.nameMax[i] ? nameLength : d.nameMax[i];
        if (name && n) std::memcpy(d.names[i], name, n);
        d.nameLengths[i] = static_cast<uint16_t>(n);
    }
    d.found = static_cast<int32_t>(count);
    return succeed(rt);
}

// Makes a fresh handle from st.text, dropping the old one with its cursor state. PREPARE comes
// here, and so do describe, open and executeWith when they find a prepared statement without a
// handle, as close leaves it.
int32_t prepareHandle(Runtime& rt, Connection& c, Statement& st) {
    if (st.handle) ZDXStmtRelease(st.handle, nullptr, nullptr, 0, 0);
    st.handle = nullptr;
    st.described = st.open = false;
    st.rows = 0;
    if (ZDXStmtPrepare2(c.svc, &st.handle, c.err, st.text.data(), static_cast<uint32_t>(st.text.size()), nullptr, 0,
                        ZDX_NTV_SYNTAX, 0) != ZDX_SUCCESS) {
        st.handle = nullptr;
        return failFrom(rt, c.err, nullptr, zeng::code::kNotLoggedOn);
    }
    uint16_t type = 0, function = 0;
    ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, c.err);
    ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &function, nullptr, ZDX_ATTR_SQLFNCODE, c.err);
    st.query = type == kStatementTypeSelect;
    st.prepared = true;
    // The call interface parses at execute; a text that is no statement at
    // all fails its PREPARE here, as a program expects, before any later
    // step relies on it.  Running it does nothing but report the error.
    if (!st.query && function == 0 &&
        ZDXStmtExecute(c.svc, st.handle, c.err, 1, 0, nullptr, nullptr, 0) != ZDX_SUCCESS) {
        // The error has to be collected before the release, because failFrom is given the handle.
        int32_t code = failFrom(rt, c.err, st.handle, zeng::code::kInvalidStatement);
        ZDXStmtRelease(st.handle, nullptr, nullptr, 0, 0);
        st.handle = nullptr;
        st.prepared = false;
        return code;
    }
    return succeed(rt);
}

int32_t prepare(Runtime& rt, Connection& c, Statement& st, const Call& call) {
    if (!call.text) return failWith(rt, zeng::code::kInvalidStatement);
    // The prefixed form is a 16-bit count followed by that many bytes, with no terminator needed.
    // memcpy reads the count because the program's text need not be aligned for a uint16_t. The
    // other form ends at its NUL.
    if (call.form == HostString::lengthPrefixed) {
        uint16_t n = 0;
        std::memcpy(&n, call.text, sizeof n);
        st.text.assign(call.text + sizeof n, n);
    } else {
        st.text.assign(call.text);
    }
    return prepareHandle(rt, c, st);
}

int32_t describe(Runtime& rt, Connection& c, Statement& st, Descriptor* d) {
    if (!st.prepared) return failWith(rt, zeng::code::kNotPrepared);
    if (!d) return failWith(rt, zeng::code::kArgumentInvalid, "descriptor");
    // A statement that is no query has an empty select list: found = 0 and success, which lets a
    // program with dynamic SQL tell the two kinds apart.
    if (!st.query) {
        d->found = 0;
        return succeed(rt);
    }
    if (!st.handle && prepareHandle(rt, c, st) != 0) return rt.status.code;
    // The describe-only execute is done once per handle. OPEN also sets the flag, so describing an
    // open cursor doesn't execute it again; prepareHandle and close clear it.
    if (!st.described) {
        if (ZDXStmtExecute(c.svc, st.handle, c.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY) != ZDX_SUCCESS)
            return failFrom(rt, c.err, st.handle, zeng::code::kInvalidStatement);
        st.described = true;
    }
    return describeInto(rt, c, st, *d);
}

int32_t open(Runtime& rt, Connection& c, Statement& st) {
    if (!st.prepared) return failWith(rt, zeng::code::kNotPrepared);
    if (!st.handle && prepareHandle(rt, c, st) != 0) return rt.status.code;
    st.rows = 0;
    rt.status.rowsProcessed = 0;
    // A query runs with 0 iterations, so no row is asked for before fetch has set its defines. Any
    // other statement needs 1 iteration to take effect at all.
    int32_t rc = ZDXStmtExecute(c.svc, st.handle, c.err, st.query ? 0 : 1, 0, nullptr, nullptr, 0);
    if (rc != ZDX_SUCCESS && rc != ZDX_SUCCESS_WITH_INFO) return failFrom(rt, c.err, st.handle, zeng::code::kInvalidStatement);
    if (st.query) {
        st.described = true;
        // Set for queries only, so FETCH after the OPEN of another statement ends in
        // kFetchOutOfSequence.
        st.open = true;
    } else {
        uint64_t rows = 0;
        ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
        rt.status.rowsProcessed = rows;
    }
    return succeed(rt);
}

// A closed cursor gives its resources back; OPEN prepares its text again.
int32_t close(Runtime& rt, Statement& st) {
    if (st.handle) ZDXStmtRelease(st.handle, nullptr, nullptr, 0, 0);
    // st.text and st.prepared are kept on purpose: a null handle with prepared still true is what
    // makes open call prepareHandle. Closing a cursor that isn't open succeeds too.
    st.handle = nullptr;
    st.open = st.described = false;
    return succeed(rt);
}

// The ROWID entries of a fetched batch: the text the define received goes
// into each row's descriptor.
struct RowidScratch {
    uint32_t entry;
    std::vector<char> text;   // rows * 64
};

// Sets the defines anew on each call, then fetches one batch and copies rowid texts out. Renewing
// them is required: the program may have changed its buffers or batch size, and a rowid define
// from the previous call points into scratch memory that died with that call.
int32_t fetch(Runtime& rt, Connection& c, Statement& st, const Call& call) {
    Descriptor* d = call.descriptor;
    if (!st.open || !st.handle) return failWith(rt, zeng::code::kFetchOutOfSequence);
    if (!d || call.rows == 0) return failWith(rt, zeng::code::kArgumentInvalid, "rows to fetch");
    std::vector<RowidScratch> rowids;
    for (uint32_t i = 0; i < d->capacity && i < d->entries; ++i) {
        Road r;
        if (!roadOf(*d, i, r)) return failWith(rt, zeng::code::kInconsistentTypes, "descriptor entry");
        ZDXDefine* df = nullptr;
        int32_t rc;
        if (r.rowid) {
            // The define keeps the address of this inner buffer. Later push_backs may move the
            // RowidScratch objects, but moving a vector leaves its heap block where it is, so the
            // address holds until the fetch.
            rowids.push_back({i, std::vector<char>(size_t{call.rows} * sizeof(Rowid::text))});
            rc = ZDXDefineByPos2(st.handle, &df, c.err, i + 1, rowids.back().text.data(), sizeof(Rowid::text),
                                 ZDX_EXT_STRING, d->indicators[i], nullptr, nullptr, 0);
        } else if (r.length16) {
            rc = ZDXDefineByPos(st.handle, &df, c.err, i + 1, r.value, static_cast<int32_t>(r.valueSize), r.zdxType,
                                d->indicators[i], static_cast<uint16_t*>(r.length), nullptr, 0);
            // The strides are for data, indicators, lengths and return codes, in that order. Data
            // and length both step by the whole row because they are interleaved; the indicators
            // are a packed 16-bit array.
            if (rc == ZDX_SUCCESS) rc = ZDXDefineArrayOfStruct(df, c.err, r.stride, 2, r.stride, 2);
        } else {
            rc = ZDXDefineByPos2(st.handle, &df, c.err, i + 1, r.value, r.valueSize, r.zdxType, d->indicators[i],
                                 static_cast<uint32_t*>(r.length), nullptr, 0);
            if (rc == ZDX_SUCCESS) rc = ZDXDefineArrayOfStruct(df, c.err, r.stride, 2, r.length ? r.stride : 4, 2);
        }
        if (rc != ZDX_SUCCESS) return failFrom(rt, c.err, nullptr, zeng::code::kInconsistentTypes);
    }
    int32_t rc = ZDXStmtFetch2(st.handle, c.err, call.rows, ZDX_FETCH_NEXT, 0, 0);
    uint32_t got = 0;
    ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &got, nullptr, ZDX_ATTR_ROWS_FETCHED, c.err);
    if (rc != ZDX_SUCCESS && rc != ZDX_SUCCESS_WITH_INFO && rc != ZDX_NO_DATA)
        return failFrom(rt, c.err, nullptr, zeng::code::kFetchOutOfSequence);
    // Counts rows since OPEN, not per batch. ZDX_NO_DATA is let through above because the last
    // batch may be partly filled: 250 rows fetched by 100 give rowsProcessed 100, 200, then 250
    // together with kNoMoreRows. A program must handle those last 50 rows before it stops.
    st.rows += got;
    for (const RowidScratch& s : rowids) {
        for (uint32_t row = 0; row < got; ++row) {
            Rowid* target = nullptr;
            // The row holds only a pointer, which may lie unaligned when the stride is not a
            // multiple of its size, hence memcpy. Rows with a null pointer are skipped.
            std::memcpy(&target, static_cast<char*>(d->values[s.entry]) + size_t{row} * d->lengths[s.entry],
                        sizeof target);
            if (!target) continue;
            const char* text = s.text.data() + size_t{row} * sizeof(Rowid::text);
            // The bound leaves one byte for the NUL written below, even when the scratch row is
            // full.
            size_t n = strnlen(text, sizeof(Rowid::text) - 1);
            std::memcpy(target->text, text, n);
            target->text[n] = '\0';
            target->length = static_cast<uint16_t>(n);
        }
    }
    rt.status.code = rc == ZDX_NO_DATA ? kNoMoreRows : 0;
    rt.status.parseOffset = -1;
    rt.status.rowsProcessed = st.rows;
    rt.status.truncated = rc == ZDX_SUCCESS_WITH_INFO ? 1 : 0;
    return rt.status.code;
}

// Binds every entry of the descriptor, by position, for `rows` rows.
int32_t bindAll(Runtime& rt, Connection& c, Statement& st, Descriptor& d, uint32_t rows,
                std::vector<uint32_t>& varnumLengths, std::vector<std::vector<char>>& rowidTexts) {
    // Both vectors belong to the caller because the binds keep addresses inside them; they must
    // live until the execute is over.
    varnumLengths.clear();
    rowidTexts.clear();
    // All lengths are reserved before the first bind takes a pointer, since a later resize could
    // move the array. Two kExtVarnum entries and 100 rows make 200 elements, the second entry's
    // starting at 100.
    for (uint32_t i = 0; i < d.capacity && i < d.entries; ++i)
        if (d.types[i] == kExtVarnum) varnumLengths.resize(varnumLengths.size() + rows);
    size_t varnumAt = 0;
    for (uint32_t i = 0; i < d.capacity && i < d.entries; ++i) {
        Road r;
        if (!roadOf(d, i, r)) return failWith(rt, zeng::code::kInconsistentTypes, "descriptor entry");
        ZDXBind* b = nullptr;
        int32_t rc;
        if (r.varnum) {
            // A number image says its length in its first byte.
            uint32_t* lengths = varnumLengths.data() + varnumAt;
            varnumAt += rows;
            for (uint32_t row = 0; row < rows; ++row) {
                // The cast to uint8_t matters where char is signed: a first byte of 128 or more
                // would otherwise turn negative.
                auto first = static_cast<uint8_t>(r.value[size_t{row} * r.stride]);
                // The length counts the length byte itself: a first byte of 3 gives 4. The clamp
                // keeps a bad first byte from reaching into the next row, so with a stride of 22 a
                // first byte of 200 gives 22.
                uint32_t n = uint32_t{first} + 1;
                lengths[row] = n > r.stride ? r.stride : n;
            }
            rc = ZDXBindByPos2(st.handle, &b, c.err, i + 1, r.value, r.valueSize, r.zdxType, d.indicators[i], lengths,
                               nullptr, 0, nullptr, 0);
            // Data steps by the row, but the lengths sit in their own packed uint32_t array, hence
            // 4 instead of the stride.
            if (rc == ZDX_SUCCESS) rc = ZDXBindArrayOfStruct(b, c.err, r.stride, 2, 4, 2);
        } else if (r.rowid) {
            // The zero fill ends each copied text, since only source->length bytes are copied, and
            // leaves an empty string for a row whose pointer is null.
            rowidTexts.emplace_back(size_t{rows} * sizeof(Rowid::text), '\0');
            char* texts = rowidTexts.back().data();
            for (uint32_t row = 0; row < rows; ++row) {
                Rowid* source = nullptr;
                std::memcpy(&source, r.value + size_t{row} * r.stride, sizeof source);
                if (source) std::memcpy(texts + size_t{row} * sizeof(Rowid::text), source->text, source->length);
            }
            rc = ZDXBindByPos2(st.handle, &b, c.err, i + 1, texts, sizeof(Rowid::text), ZDX_EXT_STRING,
                               d.indicators[i], nullptr, nullptr, 0, nullptr, 0);
        } else if (r.length16) {
            rc = ZDXBindByPos(st.handle, &b, c.err, i + 1, r.value, static_cast<int32_t>(r.valueSize), r.zdxType,
                              d.indicators[i], static_cast<uint16_t*>(r.length), nullptr, 0, nullptr, 0);
            if (rc == ZDX_SUCCESS) rc = ZDXBindArrayOfStruct(b, c.err, r.stride, 2, r.stride, 2);
        } else {
            rc = ZDXBindByPos2(st.handle, &b, c.err, i + 1, r.value, r.valueSize, r.zdxType, d.indicators[i],
                               static_cast<uint32_t*>(r.length), nullptr, 0, nullptr, 0);
            if (rc == ZDX_SUCCESS) rc = ZDXBindArrayOfStruct(b, c.err, r.stride, 2, r.length ? r.stride : 4, 2);
        }
        if (rc != ZDX_SUCCESS) return failFrom(rt, c.err, nullptr, zeng::code::kInconsistentTypes);
    }
    return 0;
}

// Without a descriptor nothing is bound, `rows` is ignored and the statement runs once.
int32_t executeWith(Runtime& rt, Connection& c, Statement& st, Descriptor* d, uint32_t rows) {
    if (!st.prepared) return failWith(rt, zeng::code::kNotPrepared);
    if (!st.handle && prepareHandle(rt, c, st) != 0) return rt.status.code;
    // Declared at this level, not inside the `if`, because the binds made by bindAll still point
    // into them when ZDXStmtExecute runs.
    std::vector<uint32_t> varnumLengths;
    std::vector<std::vector<char>> rowidTexts;
    if (d) {
        if (rows == 0) return failWith(rt, zeng::code::kArgumentInvalid, "rows to execute");
        if (bindAll(rt, c, st, *d, rows, varnumLengths, rowidTexts) != 0) return rt.status.code;
    }
    int32_t rc = ZDXStmtExecute(c.svc, st.handle, c.err, d ? rows : 1, 0, nullptr, nullptr, 0);
    if (rc != ZDX_SUCCESS && rc != ZDX_SUCCESS_WITH_INFO)
        return failFrom(rt, c.err, st.handle, zeng::code::kInvalidStatement);
    uint64_t written = 0;
    ZDXAttrGet(st.handle, ZDX_HTYPE_STMT, &written, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
    rt.status.rowsProcessed = written;
    // A query run this way counts as opened, so FETCH accepts the handle just as after OPEN.
    if (st.query) st.described = st.open = true;
    return succeed(rt);
}

// Works on a local Statement, so a statement the program prepared earlier is left alone. When
// prepare fails it has already left the handle null, so the early return has nothing to release.
int32_t executeImmediate(Runtime& rt, Connection& c, const Call& call) {
    Statement st;
    if (prepare(rt, c, st, call) != 0) return rt.status.code;
    int32_t code = executeWith(rt, c, st, nullptr, 0);
    if (st.handle) ZDXStmtRelease(st.handle, nullptr, nullptr, 0, 0);
    return code;
}

}  // namespace

int32_t runStatement(Runtime& rt, Connection& c, const Unit* unit, const TableEntry& entry, const Call& call) {
    // The steps of one cursor find each other through this key. The unit is part of it so that
    // equal statement numbers in two units stay apart. A step that comes before its PREPARE finds
    // `prepared` or `open` unset and is refused there.
    Statement& st = c.statements[{unit, entry.statement}];
    switch (entry.kind) {
    case Kind::prepare: return prepare(rt, c, st, call);
    case Kind::describeSelect: return describe(rt, c, st, call.descriptor);
    case Kind::open: return open(rt, c, st);
    case Kind::close: return close(rt, st);
    case Kind::fetch: return fetch(rt, c, st, call);
    case Kind::executeUsing: return executeWith(rt, c, st, call.descriptor, call.rows);
    case Kind::execute: return executeWith(rt, c, st, nullptr, 0);
    case Kind::executeImmediate: return executeImmediate(rt, c, call);
    case Kind::commit: {
        int32_t rc = ZDXTransCommit(c.svc, c.err, 0);
        return rc == ZDX_SUCCESS ? succeed(rt) : failFrom(rt, c.err, nullptr, zeng::code::kNotLoggedOn);
    }
    default: return failWith(rt, zeng::code::kArgumentInvalid, "statement kind");
    }
}

}  // namespace zesql::detail
