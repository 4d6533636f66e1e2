// The database-call gateway: a whole session driven through CallRequests,
// every operation code reaching a function (or refused), the environment
// modes, start-up creation and release of the handles, and the wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/zdx/zdx_internal.h"
#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "exec/vqlexec.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

// Drives vqlzdx with hand-built requests. start() must come first, because h, err and svc are null
// until then and the other helpers use them; logon() comes next for whatever needs a session.
class GatewayTest : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        // The home has to exist before the database is created, and logon() attaches to this
        // database by the same name.
        home = std::make_unique<enginetest::TempHome>();
        enginetest::createTestDatabase("db1");
    }
    void afterInstance() override { home.reset(); }

    // Creates the handles through vqlcntini and keeps typed copies of the ones used most. After
    // vqlhndfree the copies in err and svc are stale until start() runs again.
    bool start()
    {
        if (!vqlcntini(ctx))
            return false;
        h = ctx->handles;
        err = static_cast<ZDXError *>(h->error);
        svc = static_cast<ZDXSvcCtx *>(h->serviceContext);
        return true;
    }
    uint32_t envMode() const { return static_cast<ZDXEnv *>(h->environment)->mode; }
    // Looks for a fragment such as "state 2140, values 6" in all the output so far, so a test that
    // checks one call clears the output before it.
    bool internalError(uint32_t state, uint32_t value) const
    {
        return heap().output.find("state " + std::to_string(state) + ", values " + std::to_string(value)) !=
               std::string::npos;
    }
    // Fetches record 1 from err. The buffer starts empty and the status is not looked at, so with
    // nothing to fetch the result is an empty string.
    std::string firstError()
    {
        char text[512] = "";
        int32_t code = 0;
        CallRequest r{};
        r.opcode = ZOP_ERROR_GET;
        r.args.errorGet = {err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR};
        vqlzdx(ctx, &r);
        return text;
    }
    // The length goes along without the terminating zero, and the cast is needed because the
    // request field is not const.
    int32_t setText(void *handle, uint32_t type, const char *text, uint32_t attribute)
    {
        CallRequest r{};
        r.opcode = ZOP_ATTR_SET;
        r.args.attrSet = {handle, type, const_cast<char *>(text), static_cast<uint32_t>(std::strlen(text)), attribute,
                          err};
        return vqlzdx(ctx, &r);
    }
    // Prepares and executes in one go, leaving the handle in *stmt for the caller to release().
    // Statements that change something pass 1 for iterations; queries pass 0 and fetch their rows
    // separately.
    int32_t run(const char *sql, ZDXStmt **stmt, uint32_t iterations)
    {
        CallRequest r{};
        r.opcode = ZOP_STMT_PREPARE2;
        r.args.stmtPrepare2 = {svc, stmt, err, sql, static_cast<uint32_t>(std::strlen(sql)), nullptr, 0,
                               ZDX_NTV_SYNTAX, 0};
        // A failed prepare ends here, so *stmt is not used for an execute.
        if (int32_t status = vqlzdx(ctx, &r); status != 0)
            return status;
        r = {};
        r.opcode = ZOP_STMT_EXECUTE;
        r.args.stmtExecute = {svc, *stmt, err, iterations, 0, nullptr, nullptr, 0};
        return vqlzdx(ctx, &r);
    }
    int32_t release(ZDXStmt *stmt)
    {
        CallRequest r{};
        r.opcode = ZOP_STMT_RELEASE;
        r.args.stmtRelease = {stmt, err, nullptr, 0, 0};
        return vqlzdx(ctx, &r);
    }
    // Attach slot 1 and begin the session of slot 7 as TESTER.
    void logon()
    {
        // The order matters: attach the server, set it on the service context, give the session
        // its name and password, set the session on the service context, then begin it. A failed
        // ASSERT leaves only this function; the calling test goes on.
        const char *db = "db1";
        CallRequest r{};
        r.opcode = ZOP_SERVER_ATTACH;
        r.server = static_cast<ZDXServer *>(h->server);
        r.args.serverAttach = {err, db, 3, 0};
        ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
        // The test keeps this flag itself, as it talks to the gateway directly; the hand-over
        // functions vqlzdxs2h and vqlzdxh2s depend on it.
        ctx->serverAttached = 1;
        r = {};
        r.opcode = ZOP_ATTR_SET;
        // A handle is passed as the attribute value itself, with length 0, unlike the texts that
        // setText passes with their length.
        r.args.attrSet = {svc, ZDX_HTYPE_SVCCTX, h->server, 0, ZDX_ATTR_SERVER, err};
        ASSERT_EQ(vqlzdx(ctx, &r), 0);
        ASSERT_EQ(setText(h->session, ZDX_HTYPE_SESSION, "tester", ZDX_ATTR_USERNAME), 0);
        ASSERT_EQ(setText(h->session, ZDX_HTYPE_SESSION, enginetest::kTestPassword, ZDX_ATTR_PASSWORD), 0);
        // The request still carries ZOP_ATTR_SET from above, so only its arguments are replaced.
        r.args.attrSet = {svc, ZDX_HTYPE_SVCCTX, h->session, 0, ZDX_ATTR_SESSION, err};
        ASSERT_EQ(vqlzdx(ctx, &r), 0);
        r = {};
        r.opcode = ZOP_SESSION_BEGIN;
        r.args.sessionBegin = {svc, err, static_cast<ZDXSession *>(h->session), ZDX_CRED_RDBMS, 0};
        ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    }
    // Undoes logon() in reverse, the session before the server. EXPECT instead of ASSERT lets the
    // detach run even when ending the session fails.
    void logoff()
    {
        CallRequest r{};
        r.opcode = ZOP_SESSION_END;
        r.args.sessionEnd = {svc, err, static_cast<ZDXSession *>(h->session), 0};
        EXPECT_EQ(vqlzdx(ctx, &r), 0) << firstError();
        r = {};
        r.opcode = ZOP_SERVER_DETACH;
        r.server = static_cast<ZDXServer *>(h->server);
        r.args.serverDetach = {err, 0};
        EXPECT_EQ(vqlzdx(ctx, &r), 0) << firstError();
        ctx->serverAttached = 0;
    }

    std::unique_ptr<enginetest::TempHome> home;
    HandleSet *h = nullptr;
    // Borrowed from the handle set, as svc is: vqlhndfree releases them, never the fixture.
    ZDXError *err = nullptr;
    ZDXSvcCtx *svc = nullptr;
};

TEST_F(GatewayTest, StartUpCreatesEveryHandleAndReleaseFreesThemAll)
{
    // Set on purpose, so that the zero checked below shows that start-up resets it.
    ctx->serverAttached = 1;
    ASSERT_TRUE(start());
    void *slots[] = {h->environment, h->server, h->server2, h->serviceContext, h->serviceContext2,
                     h->error,       h->error2, h->session, h->session2};
    for (void *slot : slots)
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(ctx->serverAttached, 0u);
    EXPECT_EQ(envMode(), 6u);
    // Counted after start-up: an equal count after vqlhndfree means that it gave back none of the
    // blocks heap() tracks. The handle set itself stays, which is why h can still be read below.
    const long quilletBlocks = static_cast<long>(heap().live.size());

    vqlhndfree(ctx);
    // Walks the slots by pointer to member and expects each to be null, not merely released.
    for (void *HandleSet::*slot : {&HandleSet::environment, &HandleSet::server, &HandleSet::server2,
                                   &HandleSet::serviceContext, &HandleSet::serviceContext2, &HandleSet::error,
                                   &HandleSet::error2, &HandleSet::session, &HandleSet::session2})
        EXPECT_EQ(h->*slot, nullptr);
    EXPECT_EQ(static_cast<long>(heap().live.size()), quilletBlocks);
    vqlhndfree(ctx); // a second release finds nothing to free
    EXPECT_EQ(heap().output, "");
}

// One combination of the three settings and the environment mode that start-up must derive from
// it.
struct ModeCase {
    uint8_t web;
    uint32_t staticEnv, dynamicEnv, mode;
};

TEST_F(GatewayTest, EnvironmentModeFollowsTheOptionsAndTheEdition)
{
    // The base is 6; the web edition adds 1, the static option 0x14000000 and the dynamic one
    // 0x18000000, so web with dynamic gives 0x18000007. Both options together are not covered.
    const ModeCase cases[] = {
        {0, 0, 0, 6}, {0, 1, 0, 0x14000006}, {0, 0, 1, 0x18000006},
        {1, 0, 0, 7}, {1, 1, 0, 0x14000007}, {1, 0, 1, 0x18000007},
    };
    for (const ModeCase &c : cases) {
        // The settings must be in place before start(), which creates the environment, and each
        // round frees the handles so that the next gets a new environment.
        ctx->webEdition = c.web;
        ctx->staticEnvironment = c.staticEnv;
        ctx->dynamicEnvironment = c.dynamicEnv;
        ASSERT_TRUE(start());
        EXPECT_EQ(envMode(), c.mode) << "web " << int(c.web) << " static " << c.staticEnv;
        vqlhndfree(ctx);
    }
    ctx->webEdition = 0;
}

// One session from logon to logoff: create, insert through binds, commit, roll back, query, fail
// once and ask for the version. Each step relies on the rows and handles the earlier ones left.
TEST_F(GatewayTest, ASessionRunsThroughTheGateway)
{
    ASSERT_TRUE(start());
    logon();

    ZDXStmt *stmt = nullptr;
    ASSERT_EQ(run("create table t (n number, s varchar2(10))", &stmt, 1), 0) << firstError();
    // Released before the next prepare, which overwrites the same pointer.
    release(stmt);

    // Insert through positional binds of the wide form.
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    const char *insert = "insert into t values (:1, :2)";
    r.args.stmtPrepare2 = {svc, &stmt, err, insert, static_cast<uint32_t>(std::strlen(insert)), nullptr, 0,
                           ZDX_NTV_SYNTAX, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    int32_t n = 41;
    char s[] = "forty-one";
    ZDXBind *b1 = nullptr, *b2 = nullptr;
    r = {};
    r.opcode = ZOP_BIND_BY_POS2;
    r.args.bindByPos2 = {stmt, &b1, err, 1, &n, sizeof n, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    r = {};
    r.opcode = ZOP_BIND_BY_NAME2;
    // The name is given with its colon, hence the length 2. The value is passed as 9 bytes without
    // a terminator and fits the varchar2(10) column.
    r.args.bindByName2 = {stmt, &b2, err, ":2", 2, s, static_cast<int64_t>(std::strlen(s)), ZDX_EXT_VARCHAR2,
                          nullptr, nullptr, nullptr, 0, nullptr, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    r = {};
    r.opcode = ZOP_STMT_EXECUTE;
    r.args.stmtExecute = {svc, stmt, err, 1, 0, nullptr, nullptr, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    // Eight bytes wide to match the UB8 attribute read into it, while the parameter count below
    // goes into four.
    uint64_t rows = 0;
    r = {};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {stmt, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, err};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(rows, 1u);
    release(stmt);

    r = {};
    // Makes the row with 41 permanent, so that the rollback further down can undo only the row
    // with 99.
    r.opcode = ZOP_TRANS_COMMIT;
    r.args.transCommit = {svc, err, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();

    // A row added after the commit and rolled back does not come back.
    ASSERT_EQ(run("insert into t values (99, 'gone')", &stmt, 1), 0) << firstError();
    release(stmt);
    r = {};
    r.opcode = ZOP_TRANS_ROLLBACK;
    r.args.transRollback = {svc, err, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);

    // Query: describe the select list, define, fetch.
    ASSERT_EQ(run("select n, s from t", &stmt, 0), 0) << firstError();
    uint32_t items = 0;
    r = {};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {stmt, ZDX_HTYPE_STMT, &items, nullptr, ZDX_ATTR_PARAM_COUNT, err};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(items, 2u);
    void *param = nullptr;
    r = {};
    r.opcode = ZOP_PARAM_GET;
    // Positions count from 1, so 2 is the column s. Its name comes back as "S" because an unquoted
    // name is stored in upper case.
    r.args.paramGet = {stmt, ZDX_HTYPE_STMT, err, &param, 2};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    char *name = nullptr;
    uint32_t nameLength = 0;
    r = {};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {param, ZDX_DTYPE_PARAM, &name, &nameLength, ZDX_ATTR_NAME, err};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    // Built from pointer and length, so the test does not rely on a terminator after the name.
    EXPECT_EQ(std::string(name, nameLength), "S");

    // The second buffer holds the ten characters of varchar2(10) and a terminator; both are
    // fetched as terminated strings and compared as such.
    char nText[41] = "", sText[11] = "";
    int16_t ind[2] = {0, 0};
    uint32_t len[2] = {0, 0};
    ZDXDefine *d1 = nullptr, *d2 = nullptr;
    r = {};
    r.opcode = ZOP_DEFINE_BY_POS2;
    r.args.defineByPos2 = {stmt, &d1, err, 1, nText, sizeof nText, ZDX_EXT_STRING, &ind[0], &len[0], nullptr, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    // Only the arguments change; the opcode set for the first column still holds.
    r.args.defineByPos2 = {stmt, &d2, err, 2, sText, sizeof sText, ZDX_EXT_STRING, &ind[1], &len[1], nullptr, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0);
    r = {};
    r.opcode = ZOP_STMT_FETCH2;
    r.args.stmtFetch2 = {stmt, err, 1, ZDX_FETCH_NEXT, 0, 0};
    ASSERT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    EXPECT_STREQ(nText, "41");
    EXPECT_STREQ(sText, "forty-one");
    // Sending the same fetch again finds no second row, which also shows that the row with 99 was
    // rolled back.
    EXPECT_EQ(vqlzdx(ctx, &r), ZDX_NO_DATA);
    release(stmt);

    // A failing statement leaves its record on the error handle.
    EXPECT_EQ(run("select * from no_such_table", &stmt, 0), ZDX_ERROR);
    // run() passes err to both of its calls, so the record is found here whichever of them failed.
    EXPECT_NE(firstError().find("ZDL-00942"), std::string::npos) << firstError();
    release(stmt);

    char banner[500] = "";
    uint32_t version = 0;
    r = {};
    r.opcode = ZOP_SERVER_RELEASE2;
    r.args.serverRelease2 = {svc, err, banner, sizeof banner, ZDX_HTYPE_SVCCTX, &version, 0};
    EXPECT_EQ(vqlzdx(ctx, &r), 0) << firstError();
    EXPECT_NE(version, 0u);

    logoff();
    // Even the failed select printed nothing: the gateway hands the status back and leaves
    // reporting to its caller.
    EXPECT_EQ(heap().output, "");
}

TEST_F(GatewayTest, CodesWithoutAFunctionAreInternalErrors)
{
    ASSERT_TRUE(start());
    // These are gaps in the table tested below, the first number past its last code 95, and the
    // largest value the field can hold.
    for (uint32_t op : {0u, 1u, 6u, 9u, 17u, 24u, 38u, 50u, 61u, 64u, 88u, 96u, 0xFFFFFFFFu}) {
        heap().output.clear();
        CallRequest r{};
        r.opcode = op;
        // An unknown code returns 0, the same as success, so only the printed message with state
        // 2140 and the code tells the two apart.
        EXPECT_EQ(vqlzdx(ctx, &r), 0) << op;
        EXPECT_TRUE(internalError(2140, op)) << op << ": " << heap().output;
    }
}

// Every code of the table reaches its function: with empty arguments each
// answers with the function's own status, never the unknown-code error.
TEST_F(GatewayTest, EveryCodeOfTheTableReachesAFunction)
{
    ASSERT_TRUE(start());
    const uint32_t known[] = {2,  3,  4,  5,  7,  8,  10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 25, 26, 29, 30,
                              31, 32, 35, 36, 37, 45, 46, 49, 62, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74,
                              75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 89, 90, 91, 92, 93, 94, 95};
    for (uint32_t op : known) {
        heap().output.clear();
        CallRequest r{};
        r.opcode = op;
        vqlzdx(ctx, &r);
        // The status proves nothing here, because an unknown code would return 0 too; the absence
        // of the message is what counts.
        EXPECT_FALSE(internalError(2140, op)) << op;
    }
    // Keeps the list from losing or gaining an entry unnoticed; a code added to it needs this
    // number changed as well.
    EXPECT_EQ(sizeof known / sizeof known[0], 60u);
}

// Some operations answer in the request itself, others through pointers it carries. Most outputs
// start with a value the call must not leave, so an untouched one shows.
TEST_F(GatewayTest, ResultsHandedBackThroughTheRequest)
{
    ASSERT_TRUE(start());
    CallRequest r{};
    r.opcode = ZOP_STRING_PTR;
    // Starts as a non-null pointer, so the null found afterwards was written by the call although
    // it returned -1.
    r.args.stringPtr = {static_cast<ZDXEnv *>(h->environment), nullptr, reinterpret_cast<char *>(1)};
    EXPECT_EQ(vqlzdx(ctx, &r), -1);
    EXPECT_EQ(r.args.stringPtr.text, nullptr);

    // The size says 5 while only one character is set: the size must come from the field, not from
    // the text, and the pointer handed back must be the string's own storage, not a copy.
    ZDXString str{5, {'h'}};
    r.args.stringPtr = {static_cast<ZDXEnv *>(h->environment), &str, nullptr};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(r.args.stringPtr.text, str.text);

    r = {};
    r.opcode = ZOP_STRING_SIZE;
    r.args.stringSize = {static_cast<ZDXEnv *>(h->environment), &str, 0};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(r.args.stringSize.size, 5u);

    uint32_t beq = 7;
    r = {};
    r.opcode = ZOP_IS_CONNECTSTRING_BEQ;
    // A path gives 1 and the plain name "db1" gives 0; starting at 7 shows that the first answer
    // was really written.
    r.args.isConnectstringBEQ = {"/tmp/some/db", &beq};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(beq, 1u);
    r.args.isConnectstringBEQ = {"db1", &beq};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(beq, 0u);

    uint8_t form = 0;
    r = {};
    r.opcode = ZOP_TYPE_ELEM_CHARSET_FORM;
    // With no type element given, the call still succeeds and answers form 1.
    r.args.typeElemCharSetForm = {static_cast<ZDXEnv *>(h->environment), err, nullptr, &form};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_EQ(form, 1u);

    int32_t major = 0, minor = -1;
    r = {};
    r.opcode = ZOP_CLIENT_VERSION;
    // The last three outputs are null, so a caller may ask for just the parts it wants.
    r.args.clientVersion = {&major, &minor, nullptr, nullptr, nullptr};
    EXPECT_EQ(vqlzdx(ctx, &r), 0);
    EXPECT_GT(major, 0);
    EXPECT_GE(minor, 0);
}

TEST_F(GatewayTest, HandleAndDescriptorWrappers)
{
    ASSERT_TRUE(start());
    void *stmtSlot = nullptr;
    // Despite its name, stmtSlot receives an error handle; allocation and release must name the
    // same handle type.
    EXPECT_EQ(vqlcnthda(ctx, h->environment, &stmtSlot, ZDX_HTYPE_ERROR), 0);
    EXPECT_NE(stmtSlot, nullptr);
    EXPECT_EQ(vqlcnthdf(ctx, &stmtSlot, ZDX_HTYPE_ERROR), 0);
    EXPECT_EQ(stmtSlot, nullptr);

    // A failed free still leaves the slot empty.
    void *wrong = h->error2;
    EXPECT_NE(vqlcnthdf(ctx, &wrong, ZDX_HTYPE_SERVER), 0);
    EXPECT_EQ(wrong, nullptr);

    void *lob = nullptr;
    // Here 1 means success and 0 failure, while vqlzdxLocFree on the next lines returns a status
    // with 0 for success.
    EXPECT_EQ(vqlzdxGetLoc(ctx, &lob, ZDX_DTYPE_LOB), 1);
    EXPECT_NE(lob, nullptr);
    EXPECT_EQ(vqlzdxLocFree(ctx, lob, ZDX_DTYPE_LOB), 0);

    // Without a slot to fill there is an internal error, state 2143, with the descriptor type as
    // its value.
    EXPECT_EQ(vqlzdxGetLoc(ctx, nullptr, ZDX_DTYPE_FILE), 0);
    EXPECT_TRUE(internalError(2143, ZDX_DTYPE_FILE)) << heap().output;

    // An unknown descriptor type fails; the slot is cleared.
    void *bad = reinterpret_cast<void *>(1);
    EXPECT_EQ(vqlzdxGetLoc(ctx, &bad, 9999), 0);
    EXPECT_EQ(bad, nullptr);

    // Object types are not supported by the library: no descriptor.
    EXPECT_EQ(vqlzdxTdoGet(ctx, "SOME_TYPE", 9, err), nullptr);

    // The data bytes follow the size in the same block, so the storage gets 3 bytes beyond the
    // struct, and alignas makes the cast to ZDXRaw valid.
    alignas(ZDXRaw) unsigned char storage[sizeof(ZDXRaw) + 3] = {};
    auto *raw = reinterpret_cast<ZDXRaw *>(storage);
    raw->size = 3;
    raw->bytes[0] = 0xAB;
    uint32_t size = 0;
    uint8_t *data = nullptr;
    vqlzdxraw(ctx, raw, &size, &data);
    EXPECT_EQ(size, 3u);
    // The result points into raw itself, so it is good only as long as raw is.
    EXPECT_EQ(data, raw->bytes);
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(GatewayTest, FailedHandleAllocationReturnsTheStatus)
{
    ASSERT_TRUE(start());
    auto *env = static_cast<ZDXEnv *>(h->environment);
    ASSERT_EQ(ZDXTestInjectFault(env, "ZDXHandleAlloc", 0, 1, ZDX_ERROR, 1019), 0);
    void *slot = nullptr;
    // The injected status must come back unchanged, and the slot must stay null so that nobody
    // frees a handle that was never made.
    EXPECT_EQ(vqlcnthda(ctx, env, &slot, ZDX_HTYPE_STMT), ZDX_ERROR);
    EXPECT_EQ(slot, nullptr);
    ZDXTestInjectFault(env, nullptr, 0, 0, 0, 0);
}

// A descriptor that cannot be had goes to the status handler with the
// environment and leaves the slot empty.
TEST_F(GatewayTest, FailedDescriptorGoesToTheStatusHandler)
{
    ASSERT_TRUE(start());
    auto *env = static_cast<ZDXEnv *>(h->environment);
    ASSERT_EQ(ZDXTestInjectFault(env, "ZDXDescriptorAlloc", 0, 1, ZDX_ERROR, 4031), 0);
    // Non-null at first, so the null below shows that the failed call cleared it.
    void *lob = reinterpret_cast<void *>(1);
    EXPECT_EQ(vqlzdxGetLoc(ctx, &lob, ZDX_DTYPE_LOB), 0);
    EXPECT_EQ(lob, nullptr);
    // The library's injected fault leaves no record on the environment, so
    // only the status handler's own lines show that it was reached.
    EXPECT_NE(heap().output, "");
    ZDXTestInjectFault(env, nullptr, 0, 0, 0, 0);
}
#endif

TEST_F(GatewayTest, LegacyHandOverIsSilentWhileDetached)
{
    ASSERT_TRUE(start());
    // While the flag is 0, a null service context is accepted without a word; the same null after
    // logon() makes vqlzdxs2h print.
    ctx->serverAttached = 0;
    void *none = nullptr;
    vqlzdxs2h(ctx, &none, err);
    vqlzdxh2s(ctx, &none, err);
    EXPECT_EQ(heap().output, "");

    logon();
    vqlzdxs2h(ctx, &h->serviceContext, err);
    vqlzdxh2s(ctx, &h->serviceContext, err);
    // Handing over and back must end with the very same handle, because svc and the later logoff()
    // still use it.
    EXPECT_EQ(h->serviceContext, svc);
    EXPECT_EQ(heap().output, "");

    // No service context to hand over: the error records are printed.
    ZDXStmt *stmt = nullptr;
    // Fails on purpose, to put a known record on err for the call below to print.
    EXPECT_EQ(run("select * from no_such_table", &stmt, 0), ZDX_ERROR);
    vqlzdxs2h(ctx, &none, err);
    EXPECT_NE(heap().output.find("ZDL-00942"), std::string::npos) << heap().output;
    release(stmt);
    logoff();
}

} // namespace
