// The embedding interface as an embedding program sees it: this program
// links libquillet.so and nothing of the library's inside, reaches it only
// through include/quillet_embed.h, and gives every instance allocator
// callbacks that count each block, so that every test ends with an
// instance terminated and no block left.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/quillet_embed.h"

namespace {

constexpr const char *kPassword = "embed-pw";

// What the callbacks of all instances saw; the tests run one instance at a
// time, the cancel test drives one from two threads.
struct Seen {
    std::mutex lock;
    std::map<void *, uint64_t> live;
    long allocations = 0;
    // Each allocate or reallocate call counts; the one numbered failAt
    // (when not 0) fails as an exhausted heap would.
    long attempts = 0;
    long failAt = 0;
    std::string output;
    std::vector<std::pair<uint32_t, std::string>> pieces;
    std::condition_variable printed;
    std::vector<std::string> replies;
    std::vector<uint32_t> inputModes;
};

Seen &seen()
{
    static Seen s;
    return s;
}

bool failsNow()
{
    Seen &s = seen();
    return ++s.attempts == s.failAt;
}

void *allocate(OsContext *, uint64_t size)
{
    std::lock_guard<std::mutex> g(seen().lock);
    if (failsNow())
        return nullptr;
    void *p = std::malloc(size ? size : 1);
    seen().live[p] = size;
    seen().allocations++;
    return p;
}

void *reallocate(OsContext *, void *block, uint64_t size)
{
    std::lock_guard<std::mutex> g(seen().lock);
    if (failsNow())
        return nullptr;
    void *p = std::realloc(block, size ? size : 1);
    if (p == nullptr)
        return nullptr;
    if (block != nullptr)
        seen().live.erase(block);
    else
        seen().allocations++;
    seen().live[p] = size;
    return p;
}

int release(OsContext *, void *block)
{
    {
        std::lock_guard<std::mutex> g(seen().lock);
        seen().live.erase(block);
    }
    std::free(block);
    return 0;
}

int output(OsContext *, OutputRequest *request)
{
    std::lock_guard<std::mutex> g(seen().lock);
    seen().output.append(request->text, request->length);
    seen().pieces.emplace_back(request->channel, std::string(request->text, request->length));
    seen().printed.notify_all();
    return 0;
}

int input(OsContext *, InputRequest *request)
{
    std::lock_guard<std::mutex> g(seen().lock);
    seen().inputModes.push_back(request->mode);
    request->length = 0;
    if (request->mode == 3 || request->mode == 4)
        return 0;
    if (seen().replies.empty() || request->buffer == nullptr || request->size < 2) {
        request->status = 1;
        return 1;
    }
    std::string reply = seen().replies.front() + "\n";
    seen().replies.erase(seen().replies.begin());
    if (reply.size() >= request->size)
        reply.resize(request->size - 1);
    std::memcpy(request->buffer, reply.data(), reply.size());
    request->buffer[reply.size()] = '\0';
    request->length = static_cast<uint32_t>(reply.size());
    return 0;
}

int otherOutput(OsContext *, OutputRequest *request)
{
    std::lock_guard<std::mutex> g(seen().lock);
    seen().pieces.emplace_back(100 + request->channel, std::string(request->text, request->length));
    return 0;
}

size_t liveBlocks()
{
    std::lock_guard<std::mutex> g(seen().lock);
    return seen().live.size();
}

std::string takeOutput()
{
    std::lock_guard<std::mutex> g(seen().lock);
    std::string out;
    out.swap(seen().output);
    seen().pieces.clear();
    return out;
}

// Runs the admin tool of the build, the password on its standard input.
bool admin(const std::vector<std::string> &words, const std::string &password)
{
    std::string tool = std::string(QUILLET_TEST_BUILD_DIR) + "/tools/zdladmin";
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[1]);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char *> argv{const_cast<char *>(tool.c_str())};
        for (const std::string &w : words)
            argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    std::string line = password + "\n";
    bool wrote = ::write(pipeFds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return wrote && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QuilletText text(const std::string &s)
{
    return QuilletText{s.data(), static_cast<uint32_t>(s.size())};
}

// One instance per test, made through the counting callbacks and
// terminated at the end, when no block may be left.
class Embedded : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/quillet-embed-XXXXXX";
        home_ = ::mkdtemp(pattern);
        ::setenv("ZENDAL_HOME", home_.c_str(), 1);
        ::unsetenv("TWO_TASK");
        ::unsetenv("ZENDAL_SID");
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        made_.clear();
    }

    // The databases embeddb and otherdb (user tester, kPassword) are made
    // when a test first names them: making one takes a while, and most
    // tests need none.
    static void need(const std::string &database)
    {
        if (database != "embeddb" && database != "otherdb")
            return;
        if (made_.insert(database).second) {
            ASSERT_TRUE(admin({"create-test", database, "--password-fd", "0"}, kPassword)) << database;
        }
    }

    void TearDown() override
    {
        if (ctx != nullptr) {
            EXPECT_EQ(svqlmTerminate(ctx), 0);
        }
        ctx = nullptr;
        EXPECT_EQ(liveBlocks(), 0u) << "blocks left after terminate";
        std::lock_guard<std::mutex> g(seen().lock);
        seen().replies.clear();
        seen().inputModes.clear();
        seen().output.clear();
        seen().pieces.clear();
    }

    void start(uint32_t mode, uint32_t restrictLevel = 0)
    {
        ASSERT_EQ(svqlmInitiate(&ctx, restrictLevel, QUILLET_INTERFACE_11, allocate, reallocate, release, output,
                                input, mode),
                  0);
        ASSERT_NE(ctx, nullptr);
        // The instance's own records came from the counting allocator, so
        // the count at teardown means something.
        ASSERT_GT(liveBlocks(), 0u);
        takeOutput();
    }

    int connect(const std::string &user, const std::string &password, const std::string &identifier,
                uint32_t privilege = QUILLET_PRIVILEGE_NONE)
    {
        need(identifier);
        QuilletText u = text(user), p = text(password), d = text(identifier);
        return svqlmConnect(ctx, &u, &p, &d, privilege);
    }

    std::string run(const std::string &lines)
    {
        EXPECT_EQ(svqlmExecute(ctx, lines.c_str()), 0);
        return takeOutput();
    }

    std::string option(uint32_t id)
    {
        char buffer[256];
        union GetVariableRequest r;
        std::memset(&r, 0, sizeof r);
        r.option.code = QUILLET_GET_OPTION;
        r.option.optionId = id;
        r.option.buffer = buffer;
        r.option.size = sizeof buffer;
        EXPECT_EQ(svqlmGetVariable(ctx, &r), 0) << "option " << id;
        return std::string(buffer, r.option.size);
    }

    int setOptions(const char *operands)
    {
        union SetVariableRequest r;
        std::memset(&r, 0, sizeof r);
        r.options.code = QUILLET_SET_OPTIONS;
        r.options.text = operands;
        return svqlmSetVariable(ctx, &r);
    }

    int allow(const char *list)
    {
        union SetVariableRequest r;
        std::memset(&r, 0, sizeof r);
        r.connectList.code = QUILLET_SET_CONNECT_LIST;
        r.connectList.list = list;
        return svqlmSetVariable(ctx, &r);
    }

    ClientContext *ctx = nullptr;
    static std::string home_;
    static std::set<std::string> made_;
};

std::string Embedded::home_;
std::set<std::string> Embedded::made_;

// Option identifiers of the SET options read back here.
enum : uint32_t {
    kFlush = 32, kLinesize = 37, kPagesize = 49, kPause = 50, kTab = 74, kTermout = 75, kSqlblanklines = 101,
    kMarkup = 104,
};

TEST_F(Embedded, InitiateRefusesEachInvalidArgumentAndMakesNothing)
{
    struct Case {
        const char *what;
        bool nullContext;
        uint32_t restrictLevel, version, mode;
        bool nullOutput, nullInput;
    };
    const Case cases[] = {
        {"no result address", true, 0, 11, 0, false, false},
        {"interface version 9", false, 0, 9, 0, false, false},
        {"interface version 12", false, 0, 12, 0, false, false},
        {"instance mode 4", false, 0, 11, 4, false, false},
        {"RESTRICT level 4", false, 4, 11, 0, false, false},
        {"no output callback", false, 0, 11, 0, true, false},
        {"no input callback", false, 0, 10, 0, false, true},
    };
    for (const Case &c : cases) {
        long before = seen().allocations;
        ClientContext *made = nullptr;
        EXPECT_EQ(svqlmInitiate(c.nullContext ? nullptr : &made, c.restrictLevel, c.version, allocate, reallocate,
                                release, c.nullOutput ? nullptr : output, c.nullInput ? nullptr : input, c.mode),
                  1)
            << c.what;
        EXPECT_EQ(made, nullptr) << c.what;
        EXPECT_EQ(seen().allocations, before) << c.what;
    }
    // The memory callbacks come as a set: one missing gives the defaults.
    long before = seen().allocations;
    ASSERT_EQ(svqlmInitiate(&ctx, 0, 10, allocate, nullptr, release, output, input, 3), 0);
    EXPECT_EQ(seen().allocations, before);
}

TEST_F(Embedded, AnAllocationFailingWhileAnInstanceIsMadeLeavesNoBlock)
{
    // How many allocations a web instance takes to make, then each of them
    // failing in turn: whichever step fails, the result is 1 and nothing
    // is left, or the instance is made and terminates whole.
    long before = seen().attempts;
    ASSERT_EQ(svqlmInitiate(&ctx, 0, QUILLET_INTERFACE_11, allocate, reallocate, release, output, input,
                            QUILLET_MODE_WEB),
              0);
    long needed = seen().attempts - before;
    ASSERT_EQ(svqlmTerminate(ctx), 0);
    ctx = nullptr;
    ASSERT_EQ(liveBlocks(), 0u);
    for (long k = 1; k <= needed; k++) {
        seen().failAt = seen().attempts + k;
        ClientContext *made = nullptr;
        int result = svqlmInitiate(&made, 0, QUILLET_INTERFACE_11, allocate, reallocate, release, output, input,
                                   QUILLET_MODE_WEB);
        seen().failAt = 0;
        if (result == 0) {
            ASSERT_NE(made, nullptr) << "allocation " << k;
            EXPECT_EQ(svqlmTerminate(made), 0);
        } else {
            EXPECT_EQ(made, nullptr) << "allocation " << k;
        }
        ASSERT_EQ(liveBlocks(), 0u) << "allocation " << k << " of " << needed;
    }
    takeOutput();
}

TEST_F(Embedded, WebDefaultsReadBackThroughGetRequests)
{
    start(QUILLET_MODE_WEB);
    EXPECT_EQ(option(kLinesize), "150\n");
    EXPECT_EQ(option(kPagesize), "24\n");
    EXPECT_EQ(option(kPause), "ON\n\n");
    EXPECT_EQ(option(kTab), "OFF\n");
    EXPECT_EQ(option(kSqlblanklines), "ON\n");
    EXPECT_EQ(option(kTermout), "OFF\n");
    EXPECT_EQ(option(kFlush), "OFF\n");
    // RESTRICT 4: the commands of files and the operating system are refused.
    for (const char *command : {"spool x", "host ls", "edit", "get x", "save x", "password"})
        EXPECT_NE(run(std::string(command) + "\n").find("QU2-0850"), std::string::npos) << command;

    char head[64], body[64], table[128];
    union GetVariableRequest r;
    std::memset(&r, 0, sizeof r);
    r.markup.code = QUILLET_GET_MARKUP;
    r.markup.head = head;
    r.markup.headSize = sizeof head;
    r.markup.body = body;
    r.markup.bodySize = sizeof body;
    r.markup.table = table;
    r.markup.tableSize = sizeof table;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(std::string(table, r.markup.tableSize), "border=\"1\" width=\"90%\" summary=\"Script output\"");
    EXPECT_EQ(option(kMarkup).substr(0, 8), "HTML ON ");

    // A plain instance, mode 3 as mode 0, keeps the ordinary defaults.
    ASSERT_EQ(svqlmTerminate(ctx), 0);
    ctx = nullptr;
    start(QUILLET_MODE_EMBEDDED_TOO);
    EXPECT_EQ(option(kLinesize), "80\n");
    EXPECT_EQ(option(kPagesize), "14\n");
    EXPECT_EQ(option(kTermout), "OFF\n");
    EXPECT_EQ(run("host true\n").find("QU2-0850"), std::string::npos);
}

TEST_F(Embedded, GetRequestsNeverWritePastTheCallersBuffers)
{
    start(QUILLET_MODE_EMBEDDED);
    ASSERT_EQ(connect("tester", kPassword, "embeddb"), 0) << takeOutput();
    takeOutput();

    // Each buffer is followed by bytes that must stay as they were.
    struct Guarded {
        char bytes[24];
        Guarded() { std::memset(bytes, '#', sizeof bytes); }
        bool intact(size_t from) const
        {
            for (size_t i = from; i < sizeof bytes; i++)
                if (bytes[i] != '#')
                    return false;
            return true;
        }
    };
    Guarded user, identifier, userText, variable;
    union GetVariableRequest r;
    std::memset(&r, 0, sizeof r);
    r.session.code = QUILLET_GET_SESSION;
    r.session.user = user.bytes;
    r.session.userSize = 4;
    r.session.identifier = identifier.bytes;
    r.session.identifierSize = 5;
    r.session.userText = userText.bytes;
    r.session.userTextSize = 3;
    r.session.connectIdentifier = variable.bytes;
    r.session.connectIdentifierSize = 2;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(r.session.connected, 1u);
    EXPECT_EQ(std::string(user.bytes), "TES");
    EXPECT_EQ(std::string(identifier.bytes), "embe");
    EXPECT_EQ(std::string(userText.bytes), "TE");
    EXPECT_EQ(std::string(variable.bytes), "e");
    EXPECT_EQ(r.session.userSize, 3u);
    EXPECT_EQ(r.session.connectIdentifierSize, 1u);
    EXPECT_TRUE(user.intact(4) && identifier.intact(5) && userText.intact(3) && variable.intact(2));

    // Sizes large enough give the whole texts.
    char whole[4][64];
    r.session.user = whole[0];
    r.session.userSize = 64;
    r.session.identifier = whole[1];
    r.session.identifierSize = 64;
    r.session.userText = whole[2];
    r.session.userTextSize = 64;
    r.session.connectIdentifier = whole[3];
    r.session.connectIdentifierSize = 64;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_STREQ(whole[0], "TESTER");
    EXPECT_STREQ(whole[1], "embeddb");
    EXPECT_STREQ(whole[2], "TESTER");
    EXPECT_STREQ(whole[3], "embeddb");

    // A message text and the date format into small buffers.
    Guarded message;
    std::memset(&r, 0, sizeof r);
    r.message.code = QUILLET_GET_MESSAGE;
    r.message.facility = QUILLET_FACILITY_QU2;
    r.message.number = 701;
    r.message.buffer = message.bytes;
    r.message.size = 6;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(std::string(message.bytes), "Conne");
    EXPECT_TRUE(message.intact(6));

    Guarded format;
    std::memset(&r, 0, sizeof r);
    r.dateFormat.code = QUILLET_GET_DATE_FORMAT;
    r.dateFormat.buffer = format.bytes;
    r.dateFormat.size = 4;
    EXPECT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(std::string(format.bytes), "");
    EXPECT_TRUE(format.intact(1));

    // An option's value, and an unknown option: 1 and an empty buffer.
    struct OptionCase {
        uint32_t id, size;
        int result;
        const char *text;
    };
    const OptionCase options[] = {
        {kLinesize, 3, 0, "80"},
        {kLinesize, 1, 0, ""},
        {kLinesize, 0, 0, nullptr},
        {9999, 8, 1, ""},
    };
    for (const OptionCase &c : options) {
        Guarded value;
        std::memset(&r, 0, sizeof r);
        r.option.code = QUILLET_GET_OPTION;
        r.option.optionId = c.id;
        r.option.buffer = value.bytes;
        r.option.size = c.size;
        EXPECT_EQ(svqlmGetVariable(ctx, &r), c.result) << c.id << " into " << c.size;
        if (c.text != nullptr) {
            EXPECT_EQ(std::string(value.bytes), c.text) << c.id << " into " << c.size;
        }
        EXPECT_TRUE(value.intact(c.size)) << c.id << " into " << c.size;
    }

    // The markup texts, each into its own small buffer.
    ASSERT_EQ(setOptions("MARKUP HTML ON HEAD 'h-text' BODY 'b-text' TABLE 't-text'"), 0) << takeOutput();
    Guarded head, body, table;
    std::memset(&r, 0, sizeof r);
    r.markup.code = QUILLET_GET_MARKUP;
    r.markup.head = head.bytes;
    r.markup.headSize = 2;
    r.markup.body = body.bytes;
    r.markup.bodySize = 3;
    r.markup.table = table.bytes;
    r.markup.tableSize = 7;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(std::string(head.bytes), "h");
    EXPECT_EQ(std::string(body.bytes), "b-");
    EXPECT_EQ(std::string(table.bytes), "t-text");
    EXPECT_EQ(r.markup.headSize, 1u);
    EXPECT_EQ(r.markup.tableSize, 6u);
    EXPECT_TRUE(head.intact(2) && body.intact(3) && table.intact(7));
    setOptions("MARKUP HTML OFF");

    // Unknown codes and the required buffers missing are refused.
    std::memset(&r, 0, sizeof r);
    r.code = 14;
    EXPECT_EQ(svqlmGetVariable(ctx, &r), 1);
    r.session.code = QUILLET_GET_SESSION;
    EXPECT_EQ(svqlmGetVariable(ctx, &r), 1);
    EXPECT_EQ(svqlmGetVariable(ctx, nullptr), 1);
    takeOutput();
}

TEST_F(Embedded, ConnectQueryAndExitInOneTextLeaveTheInstanceUsable)
{
    start(QUILLET_MODE_EMBEDDED);
    ASSERT_EQ(connect("tester", kPassword, "embeddb"), 0) << takeOutput();
    EXPECT_EQ(takeOutput(), "Connected.\n");

    std::string out = run("set feedback off tab off\n"
                          "create table t (x number);\n"
                          "insert into t values (7);\n"
                          "select 'ran' as r from dual;\n"
                          "exit rollback\n"
                          "prompt not reached\n");
    EXPECT_NE(out.find("ran"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;

    // The session is still there and the EXIT rolled the insert back.
    union GetVariableRequest r;
    std::memset(&r, 0, sizeof r);
    char user[32], identifier[32];
    r.session.code = QUILLET_GET_SESSION;
    r.session.user = user;
    r.session.userSize = sizeof user;
    r.session.identifier = identifier;
    r.session.identifierSize = sizeof identifier;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_EQ(r.session.connected, 1u);
    out = run("select count(*) as n from t;\n");
    EXPECT_NE(out.find("         0"), std::string::npos) << out;

    // A later text runs from its first line again.
    out = run("prompt again\n");
    EXPECT_EQ(out, "again\n");
    EXPECT_EQ(svqlmDisconnect(ctx), 0);
    EXPECT_EQ(run("prompt after\n"), "after\n");
}

TEST_F(Embedded, ConnectTakesThePartsAsGiven)
{
    // A password with what a logon text would read as an identifier, a
    // privilege and a second password.
    const std::string tricky = "p@otherdb as sysdba/x y";
    need("embeddb");
    ASSERT_TRUE(admin({"set-password", "embeddb", "tester", "--password-fd", "0"}, tricky));
    start(QUILLET_MODE_WEB_PRIVILEGED);
    ASSERT_EQ(connect("tester", tricky, "embeddb"), 0) << takeOutput();
    std::string out = takeOutput();
    // The trace shows the target and hides the password.
    EXPECT_NE(out.find("QU2-0902: connect string = tester/********@embeddb\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("otherdb"), std::string::npos) << out;

    char user[32], identifier[32];
    union GetVariableRequest r;
    std::memset(&r, 0, sizeof r);
    r.session.code = QUILLET_GET_SESSION;
    r.session.user = user;
    r.session.userSize = sizeof user;
    r.session.identifier = identifier;
    r.session.identifierSize = sizeof identifier;
    ASSERT_EQ(svqlmGetVariable(ctx, &r), 0);
    EXPECT_STREQ(identifier, "embeddb");
    EXPECT_NE(run("select user from dual;\n").find("TESTER"), std::string::npos);
    ASSERT_TRUE(admin({"set-password", "embeddb", "tester", "--password-fd", "0"}, kPassword));

    // The web takes no logon without a password: nothing is asked.
    EXPECT_EQ(connect("tester", "", "embeddb"), 1);
    EXPECT_NE(takeOutput().find("QU2-0306"), std::string::npos);
    {
        std::lock_guard<std::mutex> g(seen().lock);
        EXPECT_TRUE(seen().inputModes.empty());
    }

    // The records themselves are checked.
    QuilletText u{"tester", 6};
    EXPECT_EQ(svqlmConnect(ctx, &u, nullptr, &u, 0), 1);
    QuilletText empty{"", 0};
    EXPECT_EQ(svqlmConnect(ctx, &empty, &u, &u, 0), 1);
    const char withNul[] = {'t', '\0', 'x'};
    QuilletText nul{withNul, 3};
    EXPECT_EQ(svqlmConnect(ctx, &nul, &u, &u, 0), 1);
    takeOutput();
}

TEST_F(Embedded, AnEmptyPasswordIsAskedForHidden)
{
    start(QUILLET_MODE_EMBEDDED);
    {
        std::lock_guard<std::mutex> g(seen().lock);
        seen().replies = {kPassword};
    }
    ASSERT_EQ(connect("tester", "", "embeddb"), 0) << takeOutput();
    std::lock_guard<std::mutex> g(seen().lock);
    EXPECT_EQ(seen().inputModes, std::vector<uint32_t>{2});
}

TEST_F(Embedded, WebModeOneRefusesPrivilegedLogons)
{
    start(QUILLET_MODE_WEB);
    // The trace line names what is asked for (no "@" without an
    // identifier), the password replaced.
    struct Case {
        const char *identifier;
        uint32_t privilege;
        const char *trace;
    };
    const Case cases[] = {
        {"embeddb", QUILLET_PRIVILEGE_SYSDBA, "QU2-0902: connect string = tester/********@embeddb AS SYSDBA\n"},
        {"", QUILLET_PRIVILEGE_SYSOPER, "QU2-0902: connect string = tester/******** AS SYSOPER\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(connect("tester", kPassword, c.identifier, c.privilege), 1) << c.trace;
        std::string out = takeOutput();
        EXPECT_NE(out.find(c.trace), std::string::npos) << out;
        EXPECT_NE(out.find("QU2-0927"), std::string::npos) << out;
    }
}

TEST_F(Embedded, CancelFromAnotherThreadStopsALongQueryAndItsScripts)
{
    auto write = [](const std::string &path, const char *lines) {
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(lines, f);
        std::fclose(f);
    };
    // Two script levels: the cancel gives up both.
    std::string script = home_ + "/outer.sql";
    write(script, ("@" + home_ + "/long.sql\nprompt after the inner script\n").c_str());
    // SERVEROUTPUT makes a further call after the cancelled query: it must
    // neither be cancelled too nor let the text go on.
    write(home_ + "/long.sql",
          "set serveroutput on\n"
          "prompt query running\n"
          "with r(n) as (select 1 from dual union all select n + 1 from r) select count(*) from r where n < 0;\n"
          "prompt after the query\n");
    start(QUILLET_MODE_EMBEDDED);
    ASSERT_EQ(connect("tester", kPassword, "embeddb"), 0) << takeOutput();
    takeOutput();

    std::atomic<int> cancelled{-1};
    std::thread canceller([&] {
        std::unique_lock<std::mutex> g(seen().lock);
        seen().printed.wait_for(g, std::chrono::seconds(20),
                                [] { return seen().output.find("query running") != std::string::npos; });
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = svqlmCancel(ctx);
    });
    auto begun = std::chrono::steady_clock::now();
    std::string text = "@" + script + "\nprompt after the script\n";
    EXPECT_EQ(svqlmExecute(ctx, text.c_str()), 0);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
    EXPECT_EQ(cancelled.load(), 0);
    std::string out = takeOutput();
    EXPECT_NE(out.find("ZDL-01013"), std::string::npos) << out;
    EXPECT_EQ(out.find("after the query"), std::string::npos) << out;
    EXPECT_EQ(out.find("after the inner script"), std::string::npos) << out;
    EXPECT_EQ(out.find("after the script"), std::string::npos) << out;
    // One cancel stops one call: the error is reported once.
    EXPECT_EQ(out.find("ZDL-01013"), out.rfind("ZDL-01013")) << out;

    // The next text runs from its own first line: no script level is left
    // to read on from.
    svqlmRstIFlag(ctx);
    out = run("select 'still here' as s from dual;\n");
    EXPECT_NE(out.find("still here"), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
}

TEST_F(Embedded, VariablesSetAndReadBack)
{
    start(QUILLET_MODE_EMBEDDED);
    EXPECT_EQ(setOptions("PAGESIZE 33 LINESIZE 99"), 0);
    EXPECT_EQ(option(kPagesize), "33\n");
    EXPECT_EQ(option(kLinesize), "99\n");
    EXPECT_EQ(setOptions("LINESIZE nonsense"), 1);
    EXPECT_EQ(option(kLinesize), "99\n");
    takeOutput();

    // ENTMAP forced by the caller.
    union SetVariableRequest s;
    std::memset(&s, 0, sizeof s);
    s.flag.code = QUILLET_SET_ENTMAP;
    s.flag.value = 0;
    EXPECT_EQ(svqlmSetVariable(ctx, &s), 0);
    s.code = 2;
    EXPECT_EQ(svqlmSetVariable(ctx, &s), 1);
    takeOutput();

    // The undefined substitution variables of a text, twice: the second
    // list replaces the first.
    run("define known = 1\n");
    const char *lines = "select &known, &first, &&second, &first from dual";
    union GetVariableRequest g;
    for (int round = 0; round < 2; round++) {
        std::memset(&g, 0, sizeof g);
        g.undefined.code = QUILLET_GET_UNDEFINED;
        g.undefined.text = lines;
        g.undefined.length = static_cast<uint16_t>(std::strlen(lines));
        ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
        std::vector<std::pair<std::string, int>> names;
        for (UndefinedName *n = g.undefined.head; n != nullptr; n = n->next)
            names.emplace_back(n->name, n->permanent);
        EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{{"first", 0}, {"second", 1}}));
    }
}

TEST_F(Embedded, AllowedConnectListTrimsItemsAndFailsClosed)
{
    start(QUILLET_MODE_WEB);
    auto list = [&] {
        union GetVariableRequest r;
        std::memset(&r, 0, sizeof r);
        r.connectList.code = QUILLET_GET_CONNECT_LIST;
        EXPECT_EQ(svqlmGetVariable(ctx, &r), 0);
        std::vector<std::string> items;
        for (AllowedConnectNode *n = r.connectList.head; n != nullptr; n = n->next)
            items.emplace_back(n->text);
        return std::make_pair(r.connectList.restricted, items);
    };
    using Items = std::vector<std::string>;

    EXPECT_EQ(allow("  EmbedDB , db2  ,, (DESCRIPTION=(ADDRESS=(protocol=beq))) ,"), 0);
    EXPECT_EQ(list(), std::make_pair(1u, Items{"EmbedDB", "db2"}));
    EXPECT_EQ(connect("tester", kPassword, "otherdb"), 1);
    EXPECT_NE(takeOutput().find("QU2-0884"), std::string::npos);
    EXPECT_EQ(connect("tester", kPassword, "embeddb"), 0) << takeOutput();
    takeOutput();

    // No usable item: nothing is allowed, and the caller is told.
    EXPECT_EQ(allow(" , ,(CMD=x)"), 1);
    EXPECT_EQ(list(), std::make_pair(1u, Items{}));
    EXPECT_EQ(connect("tester", kPassword, "embeddb"), 1);
    std::string out = takeOutput();
    EXPECT_NE(out.find("QU2-0884"), std::string::npos) << out;
    // The refused CONNECT ended the session the instance had.
    EXPECT_NE(out.find("The previous session was ended"), std::string::npos) << out;

    // Only an empty text lifts the restriction.
    EXPECT_EQ(allow("   "), 0);
    EXPECT_EQ(list(), std::make_pair(0u, Items{}));
    EXPECT_EQ(connect("tester", kPassword, "otherdb"), 0) << takeOutput();
    takeOutput();
}

TEST_F(Embedded, CallerRestrictionAddsToTheWebLevel)
{
    // The web level alone leaves START to scripts at network locations
    // (here refused at the fetch, as the caller allowed none); the caller's
    // level 3 refuses START itself.
    const std::string start = "start http://127.0.0.1:9/x.sql\n";
    this->start(QUILLET_MODE_WEB);
    std::string out = run(start);
    EXPECT_NE(out.find("QU2-0920"), std::string::npos) << out;
    EXPECT_EQ(out.find("QU2-0850"), std::string::npos) << out;
    ASSERT_EQ(svqlmTerminate(ctx), 0);
    ctx = nullptr;
    this->start(QUILLET_MODE_WEB, 3);
    out = run(start);
    EXPECT_NE(out.find("QU2-0850"), std::string::npos) << out;
    EXPECT_EQ(out.find("QU2-0920"), std::string::npos) << out;
}

TEST_F(Embedded, AWebPagePausesFromItsSecondPageInEachText)
{
    // PAGESIZE 24 of the web defaults: 30 rows are two pages, and only the
    // second page start is a pause request (an empty text on channel 7);
    // the first page of each text is what the caller just asked for.
    start(QUILLET_MODE_WEB);
    ASSERT_EQ(connect("tester", kPassword, "embeddb"), 0) << takeOutput();
    takeOutput();
    const std::string query = "with r(n) as (select 1 from dual union all select n + 1 from r where n < 30) "
                              "select n from r;\n";
    for (int round = 0; round < 2; round++) {
        svqlmExecute(ctx, query.c_str());
        std::lock_guard<std::mutex> g(seen().lock);
        int pauses = 0;
        for (const auto &piece : seen().pieces)
            pauses += piece.first == 7 && piece.second.empty() ? 1 : 0;
        EXPECT_EQ(pauses, 1) << "text " << round;
        seen().pieces.clear();
        seen().output.clear();
    }
}

TEST_F(Embedded, WebFlagsOfTheCaller)
{
    start(QUILLET_MODE_WEB);
    // URL scripts only when the caller allows them: the fetch is then tried
    // (and fails here, there being no server) instead of refused.
    const std::string start = "start http://127.0.0.1:9/x.sql\n";
    const std::string refusal = "scripts from network locations are not allowed";
    EXPECT_NE(run(start).find(refusal), std::string::npos);
    union SetVariableRequest s;
    std::memset(&s, 0, sizeof s);
    s.flag.code = QUILLET_SET_URL_SCRIPTS;
    s.flag.value = 1;
    ASSERT_EQ(svqlmSetVariable(ctx, &s), 0);
    std::string out = run(start);
    EXPECT_NE(out.find("QU2-0920"), std::string::npos) << out;
    EXPECT_EQ(out.find(refusal), std::string::npos) << out;

    // ENTMAP fixed by the caller: on again at every text, COLUMN may not
    // change it.
    s.flag.code = QUILLET_SET_ENTMAP;
    s.flag.value = 0;
    ASSERT_EQ(svqlmSetVariable(ctx, &s), 0);
    run("set markup html entmap off\n");
    char head[8], body[8], table[8];
    union GetVariableRequest g;
    std::memset(&g, 0, sizeof g);
    g.markup.code = QUILLET_GET_MARKUP;
    g.markup.head = head;
    g.markup.headSize = sizeof head;
    g.markup.body = body;
    g.markup.bodySize = sizeof body;
    g.markup.table = table;
    g.markup.tableSize = sizeof table;
    ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(g.markup.entmap, 1u);
    EXPECT_NE(run("column x entmap off\n").find("ENTMAP"), std::string::npos);

    // The web instance speaks UTF-8 to its caller.
    std::memset(&g, 0, sizeof g);
    g.nls.code = QUILLET_GET_NLS;
    ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(g.nls.charsetId, 873u);
    EXPECT_NE(g.nls.languageField, nullptr);
}

TEST_F(Embedded, SettingsOfTheOtherGetRequests)
{
    start(QUILLET_MODE_EMBEDDED);
    ASSERT_EQ(setOptions("SERVEROUTPUT ON SIZE 5000 FORMAT WRAPPED"), 0) << takeOutput();
    union GetVariableRequest g;
    std::memset(&g, 0, sizeof g);
    g.serverOutput.code = QUILLET_GET_SERVEROUTPUT;
    ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(g.serverOutput.on, 1u);
    EXPECT_EQ(g.serverOutput.size, 5000u);
    EXPECT_EQ(g.serverOutput.format, 1u);
    std::memset(&g, 0, sizeof g);
    g.describe.code = QUILLET_GET_DESCRIBE;
    ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(g.describe.depth, 1u);
    EXPECT_EQ(g.describe.linenum, 0u);
    EXPECT_EQ(g.describe.indent, 1u);
    std::memset(&g, 0, sizeof g);
    g.autotrace.code = QUILLET_GET_AUTOTRACE;
    ASSERT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(g.autotrace.mode, 0u);

    // URL services: a test, and a record parsed and released.
    char scheme[16];
    std::memset(&g, 0, sizeof g);
    g.urlTest.code = QUILLET_GET_URL;
    g.urlTest.subCode = QUILLET_URL_TEST;
    g.urlTest.name = "http://example.invalid/a.sql";
    g.urlTest.buffer = scheme;
    g.urlTest.size = sizeof scheme;
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_STREQ(scheme, "http");
    g.urlTest.name = "plain.sql";
    g.urlTest.size = sizeof scheme;
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 1);
    QuilletUrlRecord record;
    std::memset(&record, 0, sizeof record);
    std::memset(&g, 0, sizeof g);
    g.urlParse.code = QUILLET_GET_URL;
    g.urlParse.subCode = QUILLET_URL_PARSE;
    g.urlParse.location = "http://example.invalid/a.sql";
    g.urlParse.record = &record;
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 0);
    std::memset(&g, 0, sizeof g);
    g.urlRelease.code = QUILLET_GET_URL;
    g.urlRelease.subCode = QUILLET_URL_RELEASE;
    g.urlRelease.record = &record;
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 0);
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 1);
    g.urlRelease.subCode = 9;
    EXPECT_EQ(svqlmGetVariable(ctx, &g), 1);
    takeOutput();
}

TEST_F(Embedded, PasswordChangedThroughASetRequest)
{
    need("embeddb");
    ASSERT_TRUE(admin({"add-user", "embeddb", "changer", "--password-fd", "0"}, "old-pw"));
    start(QUILLET_MODE_EMBEDDED);
    ASSERT_EQ(connect("changer", "old-pw", "embeddb"), 0) << takeOutput();
    union SetVariableRequest s;
    std::memset(&s, 0, sizeof s);
    s.password.code = QUILLET_SET_PASSWORD;
    s.password.user = "changer";
    s.password.userLength = 7;
    s.password.oldPassword = "wrong";
    s.password.oldLength = 5;
    s.password.newPassword = "new-pw";
    s.password.newLength = 6;
    s.password.mode = 0;
    EXPECT_EQ(svqlmSetVariable(ctx, &s), 1);
    EXPECT_NE(takeOutput().find("ZDL-"), std::string::npos);
    s.password.oldPassword = "old-pw";
    s.password.oldLength = 6;
    EXPECT_EQ(svqlmSetVariable(ctx, &s), 0) << takeOutput();
    EXPECT_EQ(connect("changer", "new-pw", "embeddb"), 0) << takeOutput();
    takeOutput();
}

TEST_F(Embedded, OnlyInputAndOutputCallbacksCanBeReplaced)
{
    start(QUILLET_MODE_EMBEDDED);
    auto fn = reinterpret_cast<void (*)(void)>(&otherOutput);
    for (uint32_t slot : {uint32_t{QUILLET_SLOT_ALLOCATE}, uint32_t{QUILLET_SLOT_REALLOCATE}, uint32_t{QUILLET_SLOT_FREE}, 8u, 14u})
        EXPECT_EQ(svqlmRegisterCallback(ctx, slot, fn), 1) << slot;
    EXPECT_EQ(svqlmRegisterCallback(ctx, QUILLET_SLOT_OUTPUT, nullptr), 1);
    ASSERT_EQ(svqlmRegisterCallback(ctx, QUILLET_SLOT_OUTPUT, fn), 0);
    svqlmExecute(ctx, "prompt elsewhere\n");
    {
        std::lock_guard<std::mutex> g(seen().lock);
        ASSERT_FALSE(seen().pieces.empty());
        // PROMPT's text is a prompt's (channel 5) in a plain embedded instance.
        EXPECT_EQ(seen().pieces.back(), std::make_pair(105u, std::string("elsewhere\n")));
        EXPECT_EQ(seen().output, "");
    }
    // Every block still goes back to the allocator that made it (TearDown).
}

} // namespace
