// Attribute reads and writes on every kind of handle.
#include <cstring>

#include "engine/classify.h"
#include "engine/codes.h"
#include "platform/zdx/zdx_describe_type.h"
#include "platform/zdx/zdx_internal.h"

using namespace zdxi;

namespace {

// Copies the bytes of v into the caller's buffer, which therefore needs no particular alignment.
// The explicit T at a call decides how much is written: put<uint16_t> fills two bytes, whatever
// the type of the expression passed. Changing T changes the size of the variable a caller has to
// supply.
template <class T>
void put(void* value, T v) {
    std::memcpy(value, &v, sizeof v);
}

// Reads sizeof(T) bytes with no test for null, so ZDXAttrSet tests value before each call. The
// size a caller passes to ZDXAttrSet is not consulted here; T alone decides how many bytes are
// read.
template <class T>
T get(const void* value) {
    T v{};
    std::memcpy(&v, value, sizeof v);
    return v;
}

// Hands out a pointer into text and copies nothing. The string must therefore outlive the call,
// which is why callers pass a field of a handle or a static string, never a temporary. The pointer
// goes stale when that string is changed or destroyed. The length is in bytes, without the closing
// zero, and is skipped when size is null.
void putText(void* value, uint32_t* size, const std::string& text) {
    *static_cast<const char**>(value) = text.c_str();
    if (size) *size = static_cast<uint32_t>(text.size());
}

int32_t badAttribute(ZDXError* err) { return fail(err, zeng::code::kInvalidHandleType); }

// Statement type of attribute 24, from the command type.
uint16_t statementType(const zeng::Statement& st) {
    // Many command types fold into one result: 10, 12 and 22 all give 6, for instance. A command
    // type not listed gives 0.
    switch (st.cls.commandType) {
    case 3: return 1;
    case 6: return 2;
    case 7: return 3;
    case 2: return 4;
    case 1: case 9: case 21: case 24: case 51: case 77: case 81: case 91: case 94: case 97: return 5;
    case 12: case 10: case 22: case 53: case 78: case 83: return 6;
    case 15: case 42: case 43: return 7;
    case 170: return 10;
    // Command type 47 is split by the first character of the text that is not blank. Or-ing 0x20
    // folds upper case to lower, so "  DECLARE" gives 9 and "BEGIN" gives 8. The npos test comes
    // first because a blank text has no character to index; it gives 8.
    case 47: return st.text.find_first_not_of(" \t\r\n") != std::string::npos &&
                            (st.text[st.text.find_first_not_of(" \t\r\n")] | 0x20) == 'd'
                        ? 9 : 8;
    default: return 0;
    }
}

// True when `from`, the text a description was built from, is what
// sessionLanguage would build now: compared in place, since the
// description is read after every statement.
bool languageFromHolds(const ZDXSession* ses, std::string_view from) {
    const zeng::Session* e = ses->engine.get();
    // The first character is the mark for whether an engine session existed at build time. An
    // empty text means nothing has been built yet, so the first read always builds.
    if (from.empty() || from[0] != (e ? 'e' : '-')) return false;
    from.remove_prefix(1);
    // Without an engine session the mark is the whole text, so anything after it means a mismatch.
    if (!e) return from.empty();
    for (const std::string* part : {&e->language, &e->territory, &e->dateFormat, &e->lengthSemantics}) {
        // Each part is stored with a closing zero, and the size test counts it, so
        // from[part->size()] stays in range. The zero also keeps neighbours apart: "AB" then "C"
        // does not match "A" then "BC".
        if (from.size() < part->size() + 1 || from.compare(0, part->size(), *part) != 0 || from[part->size()] != '\0')
            return false;
        from.remove_prefix(part->size() + 1);
    }
    // Exactly the two number characters must be left, decimal first and group second, in the order
    // sessionLanguage appends them.
    return from.size() == 2 && from[0] == e->numberSettings.decimal && from[1] == e->numberSettings.group;
}

// Attribute 46: the description of the session's language as the engine
// session holds it now.  The names come through the language table, so a
// description never names a language the character-set services lack.
const znls::Language* sessionLanguage(ZDXSession* ses) {
    // While nothing has changed, the description built earlier is handed out again and no table
    // lookup is made.
    if (languageFromHolds(ses, ses->languageFrom)) return &ses->language;
    // What the description is built from, with a mark for no engine session.
    std::string from(1, ses->engine ? 'e' : '-');
    if (const zeng::Session* e = ses->engine.get()) {
        // These parts and their order must match the loop in languageFromHolds. If the two differ,
        // the comparison fails and the description is rebuilt at every read.
        for (const std::string* part : {&e->language, &e->territory, &e->dateFormat, &e->lengthSemantics}) {
            from += *part;
            from.push_back('\0');
        }
        from.push_back(e->numberSettings.decimal);
        from.push_back(e->numberSettings.group);
    }
    znls::Language l{};
    // The defaults go in first, so a session without an engine session still gets a filled
    // description.
    znls::nlsLangDefault(l, znls::kUtf8Id);
    if (const zeng::Session* e = ses->engine.get()) {
        znls::Language named{};
        // The parse goes into a separate object, so a language and territory the table does not
        // know leave the defaults in l. The name is built as language, underscore, territory, as
        // in AMERICAN_AMERICA.
        if (znls::nlsLangParse(named, e->language + "_" + e->territory, l) == znls::Status::ok) l = named;
        // The session's own date format, number characters and length semantics must be set after
        // the parse, since a successful parse replaces the whole of l and would undo them.
        znls::nlsStrCopy(l, l.dateFormat, sizeof l.dateFormat, e->dateFormat.c_str(), znls::kToNul);
        l.decimalChar = e->numberSettings.decimal;
        l.groupChar = e->numberSettings.group;
        znls::nlsStrCopy(l, l.lengthSemantics, sizeof l.lengthSemantics, e->lengthSemantics.c_str(), znls::kToNul);
    }
    // The description is overwritten in place. Its address stays the same for the life of the
    // session handle, so a pointer handed out earlier shows the new values.
    ses->language = l;
    ses->languageFrom = std::move(from);
    return &ses->language;
}

// Tries three sources in turn: the type descriptor code, then describedParamGet, then the column
// attributes below. The order matters because widths differ: precision is one unsigned byte from
// describedParamGet but a signed 16-bit value here, for select-list descriptors.
int32_t getParam(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr, ZDXError* err) {
    int32_t typeStatus = ZDX_SUCCESS;
    // A true result means the attribute was dealt with, and typeStatus then holds the status to
    // return, which may be an error.
    if (p->typeParam && typeParamAttribute(p, value, size, attr, err, typeStatus)) return typeStatus;
    if (p->described) {
        bool answered = false;
        int32_t rc = describedParamGet(p, value, size, attr, err, answered);
        // With answered false, rc means nothing and the attribute falls through to the switch
        // below.
        if (answered) return rc;
    }
    const zeng::ColumnType& t = p->column.type;
    switch (attr) {
    // The attribute is 16 bits wide, so larger sizes are capped: 100000 reads as 65535, where a
    // plain cast would give 34464.
    case ZDX_ATTR_DATA_SIZE: put<uint16_t>(value, static_cast<uint16_t>(t.size > 65535 ? 65535 : t.size)); break;
    case ZDX_ATTR_DATA_TYPE: put<uint16_t>(value, t.type); break;
    case ZDX_ATTR_DISP_SIZE: put<uint32_t>(value, zeng::displaySize(t)); break;
    case ZDX_ATTR_NAME: putText(value, size, p->column.name); break;
    case ZDX_ATTR_PRECISION: put<int16_t>(value, t.precision); break;
    case ZDX_ATTR_SCALE: put<int8_t>(value, static_cast<int8_t>(t.scale)); break;
    case ZDX_ATTR_IS_NULL: put<uint8_t>(value, p->column.nullable ? 1 : 0); break;
    case ZDX_ATTR_TYPE_NAME: putText(value, size, p->typeName); break;
    case ZDX_ATTR_SCHEMA_NAME: putText(value, size, p->schemaName); break;
    case ZDX_ATTR_CHARSET_ID: put<uint16_t>(value, ZDX_CHARSET_UTF8); break;
    case ZDX_ATTR_CHARSET_FORM: put<uint8_t>(value, t.form); break;
    case ZDX_ATTR_CHAR_USED: put<uint8_t>(value, t.charSemantics ? 1 : 0); break;
    // Counted in characters when the column has character semantics, otherwise the same as its
    // size in bytes.
    case ZDX_ATTR_CHAR_SIZE: put<uint16_t>(value, static_cast<uint16_t>(t.charSemantics ? t.charLength : t.size)); break;
    case ZDX_ATTR_PTYPE: put<uint8_t>(value, p->ptype); break;
    case ZDX_ATTR_NUM_COLS: put<uint16_t>(value, static_cast<uint16_t>(p->list.size())); break;
    // A descriptor serves as its own column list. The caller passes it back to ZDXParamGet, which
    // picks the entries out of p->list.
    case ZDX_ATTR_LIST_COLUMNS: *static_cast<const ZDXParam**>(value) = p; break;
    case ZDX_ATTR_TYPED_TABLE:
    case ZDX_ATTR_IS_XMLTYPE:
        put<uint8_t>(value, 0);
        break;
    default:
        // Flags the engine does not have (invisible, JSON, encrypted, ...) read as 0.
        if (attr == 461 || attr == 534 || attr == 320 || attr == 422) {
            put<uint8_t>(value, 0);
            break;
        }
        if (attr == 316 || attr == 317 || attr == 319 || attr == 509 || attr == 510 || attr == 511) {
            // Static because putText hands out its address; a local string would be gone when the
            // caller reads it.
            static const std::string empty;
            putText(value, size, empty);
            break;
        }
        return badAttribute(err);
    }
    return ZDX_SUCCESS;
}

}  // namespace

extern "C" {

// Checks the handle's mark and type before any cast, so the branches below can use the result of
// as<> without a test. The attribute decides how many bytes are written to value. Pointers handed
// out are borrowed: they refer to handles or to strings inside them, and the caller must not free
// them.
int32_t ZDXAttrGet(const void* handle, uint32_t type, void* value, uint32_t* size, uint32_t attr, ZDXError* err) {
    auto* hdr = static_cast<const Header*>(handle);
    if (!hdr || hdr->mark != kMark || hdr->type != type) return ZDX_INVALID_HANDLE;
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(hdr->env, "ZDXAttrGet", err);
    // This one test covers all branches below, which write through value without looking again.
    if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
    switch (type) {
    case ZDX_HTYPE_SVCCTX: {
        auto* svc = as<ZDXSvcCtx>(handle, type);
        // The stored handle itself is handed out, and is null after ZDXAttrSet has been given null
        // for it.
        if (attr == ZDX_ATTR_SERVER) *static_cast<ZDXServer**>(value) = svc->server;
        else if (attr == ZDX_ATTR_SESSION) *static_cast<ZDXSession**>(value) = svc->session;
        else if (attr == ZDX_ATTR_STMTCACHESIZE) put<uint32_t>(value, svc->cacheSize);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_SERVER: {
        auto* srv = as<ZDXServer>(handle, type);
        static const std::string empty;
        // Reads 1 only when the server handle is both attached and has a database; either one
        // missing gives 0.
        if (attr == ZDX_ATTR_SERVER_STATUS) put<uint32_t>(value, srv->attached && srv->db ? 1 : 0);
        else if (attr == ZDX_ATTR_SERVER_BANNER) putText(value, size, empty);
        else if (attr == ZDX_ATTR_VOLUME_SUPPORT) put<uint8_t>(value, 0);
        else if (attr == ZDX_ATTR_INSTANCE_TYPE) put<uint32_t>(value, 1);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_SESSION: {
        auto* ses = as<ZDXSession>(handle, type);
        static const std::string empty;
        static const std::string defaultFormat = zeng::kDefaultDateFormat;
        switch (attr) {
        case ZDX_ATTR_USERNAME: putText(value, size, ses->user); break;
        case ZDX_ATTR_EDITION: putText(value, size, ses->edition); break;
        case ZDX_ATTR_DRIVER_NAME: putText(value, size, ses->driver); break;
        case ZDX_ATTR_LOBPREFETCH_SIZE: put<uint32_t>(value, ses->lobPrefetch); break;
        case ZDX_ATTR_SESSION_BANNER: putText(value, size, empty); break;
        case ZDX_ATTR_LANGUAGE:
            *static_cast<const znls::Language**>(value) = sessionLanguage(ses);
            if (size) *size = static_cast<uint32_t>(sizeof(znls::Language));
            break;
        case ZDX_ATTR_LAST_LOGON_TIME: *static_cast<ZDXDateTime**>(value) = ses->lastLogon; if (size) *size = 0; break;
        // Both choices are lasting strings, so the conditional yields a reference and not a
        // temporary copy. The pointer handed out leads into the engine session or to the static
        // default.
        case ZDX_ATTR_DATE_FORMAT: putText(value, size, ses->engine ? ses->engine->dateFormat : defaultFormat); break;
        default: return badAttribute(err);
        }
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_STMT: {
        auto* st = as<ZDXStmt>(handle, type);
        // Needed even for the prefetch count, which lies on the handle: ZDXAttrSet accepts that
        // count before a prepare, but it can be read only after one.
        if (!st->st) return fail(err, zeng::code::kNotPrepared);
        const zeng::Statement& s = *st->st;
        switch (attr) {
        case ZDX_ATTR_SQLFNCODE: put<uint16_t>(value, zeng::functionCode(s.cls.commandType)); break;
        case ZDX_ATTR_PREFETCH_ROWS: put<uint32_t>(value, st->prefetchRows); break;
        case ZDX_ATTR_PARAM_COUNT: put<uint32_t>(value, static_cast<uint32_t>(s.columns.size())); break;
        case ZDX_ATTR_STMT_TYPE: put<uint16_t>(value, statementType(s)); break;
        case ZDX_ATTR_PARSE_ERROR_OFFSET: put<uint16_t>(value, s.errorOffset); break;
        case ZDX_ATTR_STATEMENT: putText(value, size, s.text); break;
        case ZDX_ATTR_BIND_COUNT: {
            // The placeholder call below is made only with a live session; liveSession has been
            // given err, so only the status is returned here.
            if (!liveSession(st, err)) return ZDX_ERROR;
            zeng::Diag d;
            zeng::statementPlaceholders(*st->st, d);
            // Read after statementPlaceholders has run, not before, so that the count reflects its
            // work.
            put<uint32_t>(value, static_cast<uint32_t>(st->st->tr.placeholders.size()));
            break;
        }
        case ZDX_ATTR_ROWS_FETCHED: put<uint32_t>(value, st->lastFetched); break;
        case ZDX_ATTR_ROWSHIP: put<uint32_t>(value, 0); break;
        case ZDX_ATTR_UB8_ROW_COUNT: put<uint64_t>(value, s.rowCount); break;
        // The text is kept on the statement handle because the caller gets a pointer to it; the
        // result of sqlId alone would be a temporary.
        case ZDX_ATTR_SQL_ID:
            // Made at the first read: most statements are never asked.
            if (st->sqlIdText.empty()) st->sqlIdText = zeng::sqlId(s.text);
            putText(value, size, st->sqlIdText);
            break;
        default: return badAttribute(err);
        }
        return ZDX_SUCCESS;
    }
    case ZDX_DTYPE_PARAM: return getParam(as<ZDXParam>(handle, type), value, size, attr, err);
    case ZDX_HTYPE_DESCRIBE: {
        auto* ds = as<ZDXDescribe>(handle, type);
        if (attr != ZDX_ATTR_PARAM) return badAttribute(err);
        // There is an object only after a describe has succeeded on this handle. The descriptor
        // handed out stays owned by the handle and is dropped by the next describe by name.
        if (!ds->object) return fail(err, zeng::code::kTableNotFound);
        *static_cast<ZDXParam**>(value) = ds->object.get();
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_BIND: {
        auto* b = as<ZDXBind>(handle, type);
        if (attr == ZDX_ATTR_CHARSET_FORM) put<uint8_t>(value, b->form);
        else if (attr == ZDX_ATTR_MAXCHAR_SIZE) put<uint32_t>(value, b->maxChars);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_DEFINE: {
        auto* df = as<ZDXDefine>(handle, type);
        if (attr == ZDX_ATTR_CHARSET_FORM) put<uint8_t>(value, df->form);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    default:
        return badAttribute(err);
    }
}

// Makes the same handle checks as ZDXAttrGet but has no general test for null, because null is a
// valid value for the interrupt word, server and session. Branches that read a number through
// value test it themselves. Only the text attributes use size.
int32_t ZDXAttrSet(void* handle, uint32_t type, void* value, uint32_t size, uint32_t attr, ZDXError* err) {
    auto* hdr = static_cast<Header*>(handle);
    if (!hdr || hdr->mark != kMark || hdr->type != type) return ZDX_INVALID_HANDLE;
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(hdr->env, "ZDXAttrSet", err);
    switch (type) {
    case ZDX_HTYPE_ENV: {
        if (attr != ZDX_ATTR_INTERRUPT_WORD) return badAttribute(err);
        auto* env = as<ZDXEnv>(handle, type);
        std::lock_guard<std::recursive_mutex> lock(env->mutex);
        // Keeps the caller's pointer, not the number behind it, so that word must stay alive while
        // the environment refers to it. Null removes it. The assignment is made under the
        // environment's mutex.
        env->interruptWord = static_cast<uint32_t*>(value);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_SVCCTX: {
        auto* svc = as<ZDXSvcCtx>(handle, type);
        if (attr == ZDX_ATTR_SERVER) {
            // A handle of another kind is refused before anything is stored, so the service
            // context keeps its previous server. Null clears the link.
            if (value && !as<ZDXServer>(value, ZDX_HTYPE_SERVER)) return ZDX_INVALID_HANDLE;
            svc->server = static_cast<ZDXServer*>(value);
        } else if (attr == ZDX_ATTR_SESSION) {
            if (value && !as<ZDXSession>(value, ZDX_HTYPE_SESSION)) return ZDX_INVALID_HANDLE;
            svc->session = static_cast<ZDXSession*>(value);
        } else if (attr == ZDX_ATTR_STMTCACHESIZE) {
            if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
            svc->cacheSize = get<uint32_t>(value);
            // A smaller limit takes effect at once, dropping entries from the back: with five
            // cached and a new limit of two, three go. A limit of 0 empties the cache.
            while (svc->cache.size() > svc->cacheSize) {
                // Must precede pop_back, which removes the entry that is to be released.
                release(svc->cache.back());
                svc->cache.pop_back();
            }
        } else {
            return badAttribute(err);
        }
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_SESSION: {
        auto* ses = as<ZDXSession>(handle, type);
        switch (attr) {
        case ZDX_ATTR_USERNAME: setText(ses->user, value, size); break;
        // The old password is wiped first, because assigning a new text may leave the old bytes
        // behind in memory.
        case ZDX_ATTR_PASSWORD: zeng::wipe(ses->password); setText(ses->password, value, size); break;
        case ZDX_ATTR_EDITION: setText(ses->edition, value, size); break;
        case ZDX_ATTR_DRIVER_NAME: setText(ses->driver, value, size); break;
        case ZDX_ATTR_LOBPREFETCH_SIZE:
            if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
            ses->lobPrefetch = get<uint32_t>(value);
            break;
        default: return badAttribute(err);
        }
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_STMT: {
        auto* st = as<ZDXStmt>(handle, type);
        if (attr == ZDX_ATTR_PREFETCH_ROWS) {
            if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
            // ZDX_ATTR_NO_COLUMN_AUTH passes the test below and returns success with nothing
            // stored; other attributes are refused.
            st->prefetchRows = get<uint32_t>(value);
        } else if (attr != ZDX_ATTR_NO_COLUMN_AUTH) {
            return badAttribute(err);
        }
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_BIND: {
        auto* b = as<ZDXBind>(handle, type);
        // Comes before the attribute is looked at, so null with an unknown attribute reports the
        // bad value, not the bad attribute.
        if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
        if (attr == ZDX_ATTR_CHARSET_FORM) b->form = get<uint8_t>(value);
        else if (attr == ZDX_ATTR_MAXCHAR_SIZE) b->maxChars = get<uint32_t>(value);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_DEFINE: {
        auto* df = as<ZDXDefine>(handle, type);
        if (!value) return fail(err, zeng::code::kArgumentInvalid, "attribute value");
        if (attr == ZDX_ATTR_CHARSET_FORM) df->form = get<uint8_t>(value);
        else return badAttribute(err);
        return ZDX_SUCCESS;
    }
    case ZDX_HTYPE_DESCRIBE:
        // Describe options (invisible columns, ...) are accepted.
        return ZDX_SUCCESS;
    default:
        return badAttribute(err);
    }
}

}  // extern "C"
