// The handles of the call interface and the helpers every function uses.
// Each handle starts with a header (a mark, its type, its environment);
// the environment owns every handle and descriptor made under it.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/database.h"
#include "engine/diag.h"
#include "engine/faults.h"
#include "engine/password.h"
#include "engine/session.h"
#include "engine/statement.h"
#include "platform/date/date.h"
#include "platform/nls/nls.h"
#include "platform/zdx/zdx.h"

namespace zdxi {

inline constexpr uint32_t kMark = 0x5A445848;   // "ZDXH"

struct Header {
    uint32_t mark = kMark;
    uint32_t type = 0;
    ZDXEnv* env = nullptr;
    virtual ~Header() { mark = 0; }
};

}  // namespace zdxi

struct ZDXEnv : zdxi::Header {
    uint32_t mode = 0;
    std::recursive_mutex mutex;                 // guards `children` in threaded mode
    std::unordered_set<zdxi::Header*> children;
    std::vector<zeng::DiagRecord> records;      // errors reported on the environment
    uint32_t* interruptWord = nullptr;          // ZDX_ATTR_INTERRUPT_WORD, the owner's
#ifdef ZENDAL_TEST_HOOKS
    zeng::FaultTable faults;
#endif
};

struct ZDXError : zdxi::Header {
    std::vector<zeng::DiagRecord> records;
};

struct ZDXServer : zdxi::Header {
    std::shared_ptr<zeng::Database> db;
    bool attached = false;
};

struct ZDXSession : zdxi::Header {
    std::string user, password, edition, driver;
    uint32_t lobPrefetch = 0;
    std::unique_ptr<zeng::Session> engine;
    ZDXServer* server = nullptr;
    ZDXDateTime* lastLogon = nullptr;           // owned
    // The session's language description (attribute 46), rebuilt from the
    // engine session's settings when they differ from those it was last
    // built from (`languageFrom`; empty before the first build).  The
    // client reads it after every statement.
    znls::Language language{};
    std::string languageFrom;
    uint64_t generation = 0;                    // counts the sessions begun on this handle
    ~ZDXSession() override;
};

struct ZDXStmt;

struct ZDXSvcCtx : zdxi::Header {
    ZDXServer* server = nullptr;
    ZDXSession* session = nullptr;
    uint32_t cacheSize = 0;
    std::list<ZDXStmt*> cache;                  // released statements, most recent first
};

struct ZDXBind : zdxi::Header {
    ZDXStmt* stmt = nullptr;
    size_t order = 0;                           // index in the statement's `binds`
    uint32_t position = 0;                      // occurrence, from 1; 0 when bound by name
    std::string name;                           // when bound by name (upper case unless quoted)
    void* value = nullptr;
    int64_t valueSize = 0;
    uint16_t dataType = 0;
    void* indicator = nullptr;
    void* length = nullptr;
    bool length16 = false;
    uint16_t* returnCode = nullptr;
    uint32_t maxElements = 0;
    uint32_t* currentElements = nullptr;
    uint32_t valueSkip = 0, indicatorSkip = 2, lengthSkip = 4, returnCodeSkip = 2;
    uint32_t maxChars = 0;
    uint8_t form = 1;
};

struct ZDXDefine : zdxi::Header {
    ZDXStmt* stmt = nullptr;
    uint32_t position = 0;
    void* value = nullptr;
    int64_t valueSize = 0;
    uint16_t dataType = 0;
    void* indicator = nullptr;
    void* length = nullptr;
    bool length16 = false;
    uint16_t* returnCode = nullptr;
    uint32_t mode = 0;
    uint32_t valueSkip = 0, indicatorSkip = 2, lengthSkip = 4, returnCodeSkip = 2;
    uint8_t form = 1;
    // ZDXDefineObject: per row the instance (or REF) and its size, and a
    // named type's null structure and its size.
    void** objects = nullptr;
    uint32_t* objectSizes = nullptr;
    void** nullStructs = nullptr;
    uint32_t* nullStructSizes = nullptr;
    std::vector<std::unique_ptr<zdxi::Header>> held;   // the rows' instances (zdx_objects.h)
};

namespace zdxi {
struct TypeParam;   // zdx_describe_type.h
}

struct ZDXParam : zdxi::Header {
    zeng::ColumnInfo column;
    std::string typeName, schemaName;
    uint8_t ptype = ZDX_PTYPE_COL;
    // A table's descriptor: its column list.
    std::vector<std::unique_ptr<ZDXParam>> list;
    bool isList = false;
    // A described type, or one of its attributes, methods, arguments or
    // lists: what its attributes answer (zdx_describe_type.h).
    std::shared_ptr<zdxi::TypeParam> typeParam;
    // Made by ZDXDescribeAny (zdx_describe.cpp), whose descriptors answer
    // precision in one byte.  A procedure's, function's or record
    // argument's `list` holds its arguments (ZDX_ATTR_LIST_ARGUMENTS), a
    // package's its subprograms (ZDX_ATTR_LIST_SUBPROGRAMS); ZDXParamGet
    // numbers a list's items from `firstPosition`.
    bool described = false;
    uint32_t firstPosition = 1;
    bool hasArguments = false;
    std::string subName, link;
    uint8_t mode = 0, hasDefault = 0;
    uint16_t level = 0;
};

struct ZDXDescribe : zdxi::Header {
    std::unique_ptr<ZDXParam> object;
};

// State of a LONG column delivered in pieces.
struct PieceState {
    bool active = false;          // a row is waiting for its pieces
    ZDXDefine* define = nullptr;
    size_t column = 0;
    std::string value;            // the whole LONG value of the row
    size_t sent = 0;
    void* buffer = nullptr;       // set by ZDXStmtSetPieceInfo
    uint32_t* bufferLength = nullptr;
    uint8_t nextPiece = ZDX_FIRST_PIECE;
    uint32_t row = 0;             // row of the batch being filled
};

// How a fetch writes one column, decided once per fetch call from what does
// not change between its rows: the define's external type and buffers and
// the column's type.  `key` and `text` read the value in place and write it
// straight into the buffer; any value they do not take goes the general road.
// `pieces`: a LONG define for dynamic fetch.
enum class FetchRoad : uint8_t { none, general, pieces, key, text };

struct ColumnRoad {
    FetchRoad road = FetchRoad::none;
    bool subtyped = false;                      // an expression: a date mark may ride on its text
    bool length16 = false;
    bool plainStores = false;                   // an indicator, a 4-byte length and no return code
    uint16_t ext = 0;
    ZDXDefine* define = nullptr;
    // Row 0 of the define's value, indicator, length and return code
    // arrays (null: not wanted) and the step from row to row.
    char* value = nullptr;
    uint64_t cap = 0, stride = 0;
    uint64_t wholeText = 0;                     // the longest text copied whole (STRING: its NUL after)
    char* indicator = nullptr;
    char* length = nullptr;
    char* returnCode = nullptr;
    uint32_t indicatorSkip = 0, lengthSkip = 0, returnCodeSkip = 0;
};

struct ZDXStmt : zdxi::Header {
    ZDXSvcCtx* svc = nullptr;
    ZDXSession* session = nullptr;              // the session it was prepared in
    uint64_t generation = 0;                    // ... and which of its sessions
    std::unique_ptr<zeng::Statement> st;
    std::vector<ZDXBind*> binds;                // owned, in the order they were made
    // Indexes of `binds`, so that no bind call or value scans every bind:
    // the bind made for each position and for each name, the slot of each
    // placeholder name, and (for the execute under way) the bind that gives
    // each slot its value.
    std::unordered_map<uint32_t, ZDXBind*> bindAtPosition;
    std::unordered_map<std::string, ZDXBind*> bindNamed;
    std::unordered_map<std::string, size_t> slotNamed;
    std::vector<ZDXBind*> slotBinds;
    std::vector<ZDXDefine*> defines;            // owned, by position - 1 (null: not defined)
    std::vector<std::unique_ptr<ZDXParam>> params;
    uint32_t prefetchRows = 1;
    uint32_t lastFetched = 0;
    std::string sqlIdText;                      // of the text; empty until first asked
    std::string cacheKey;
    bool inCache = false;
    PieceState piece;
    uint32_t pieceRows = 0;                     // rows asked for by the fetch that started the pieces
    std::vector<ColumnRoad> roads;              // of the fetch under way, by column
    bool queryOpen = false;                     // executed query with rows left
    bool cursorOnly = false;                    // a cursor a block opened: no text, never cached
    ~ZDXStmt() override;
};

struct ZDXLobLocator : zdxi::Header {
    bool initialised = false;
    bool clob = true;
    bool temporary = false;
    std::string data;
    std::string directory, fileName;            // file locators
};

// A REF CURSOR bind's descriptor: once a block has opened a cursor into it,
// ZDXResultSetToStmt makes it the statement handle that fetches the rows.
struct ZDXResultSet : ZDXStmt {};

struct ZDXDateTime : zdxi::Header {
    zdate::DateTime value;
};

struct ZDXString {
    uint32_t size;
    char text[1];
};

struct ZDXRaw {
    uint32_t size;
    uint8_t bytes[1];
};

namespace zdxi {

// A handle of the expected type, or null.
template <class T>
T* as(const void* h, uint32_t type) {
    if (!h) return nullptr;
    auto* hdr = static_cast<Header*>(const_cast<void*>(h));
    if (hdr->mark != kMark || hdr->type != type) return nullptr;
    return static_cast<T*>(hdr);
}

// Begins a call on an error handle: clears its records.  False when the
// error handle is missing or not one.
bool begin(ZDXError* err);

// Copies the engine's records into the error handle and returns `status`.
int32_t report(ZDXError* err, const zeng::Diag& d, int32_t status);
// Adds one record with the standard text of `code` and returns -1.
int32_t fail(ZDXError* err, int32_t code, std::string_view detail = {});

// Registers a new handle under its environment (takes ownership).
void adopt(ZDXEnv* env, Header* h);
// Removes a handle from its environment and deletes it.
void release(Header* h);

// The engine session of a service context, or a record saying why not.
zeng::Session* sessionOf(ZDXSvcCtx* svc, ZDXError* err);

// The engine session a statement belongs to, when that session is still
// the one running on its service context; else a record (1012) and null.
zeng::Session* liveSession(ZDXStmt* st, ZDXError* err);

// Begins the session of the service context again with its logon, after
// an instance statement changed what it may reach (its database opened or
// closed); its statements go with the old one.
int32_t rebeginSession(ZDXSvcCtx* svc, ZDXError* err);

// A result-set descriptor, also one ZDXResultSetToStmt has made a
// statement handle; null for anything else.
ZDXResultSet* resultSet(const void* h);

// Makes result set `target` a fetchable cursor of the parent's session that
// has `cursor` as its statement (a nested cursor of a fetched row); the
// handle is a result set again until ZDXResultSetToStmt.
void openResultSet(ZDXResultSet* target, ZDXStmt* parent, std::unique_ptr<zeng::Statement> cursor);

// The attributes a describe-any descriptor answers beyond a column's
// (zdx_describe.cpp); `answered` false leaves the attribute to the column's.
int32_t describedParamGet(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr, ZDXError* err,
                          bool& answered);

// Text attribute helpers.
void setText(std::string& target, const void* value, uint32_t size);

// One call that reaches the server, counted in the session's statistics
// (engine/sessionstats.h) when it ends: a round trip with the bytes it
// carried each way, and the sorts of the statement it ran or fetched.  A
// call that ends its session (a restart of the instance begins another) is
// counted nowhere.
class RoundTrip {
public:
    RoundTrip(zeng::Session* session, ZDXStmt* statement, bool executes, uint64_t received)
        : session_(session), stats_(session ? session->stats : nullptr), statement_(statement),
          executes_(executes), received_(received) {}
    ~RoundTrip();
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;
    void sent(uint64_t bytes) { sent_ = bytes; }

private:
    zeng::Session* session_;
    // Gone, or marked ended, once the session is.
    std::weak_ptr<zeng::SessionStats> stats_;
    ZDXStmt* statement_;
    bool executes_;
    uint64_t received_;
    uint64_t sent_ = kReplyBytes;
    // What a reply without rows carries: its status and error records.
    static constexpr uint64_t kReplyBytes = 48;
};
// What a request carries besides its texts and values.
inline constexpr uint64_t kRequestBytes = 64;

#ifdef ZENDAL_TEST_HOOKS
bool injected(ZDXEnv* env, const char* function, ZDXError* err, int32_t& status);
#endif

}  // namespace zdxi

// Returns the injected status from a call when a test armed a fault for it.
#ifdef ZENDAL_TEST_HOOKS
#define ZDX_FAULT_POINT(env, function, err)                              \
    do {                                                                 \
        int32_t zdxInjected = 0;                                         \
        if (zdxi::injected((env), (function), (err), zdxInjected)) return zdxInjected; \
    } while (0)
#else
#define ZDX_FAULT_POINT(env, function, err) \
    do {                                    \
    } while (0)
#endif
