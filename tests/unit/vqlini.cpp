// The OS-layer record and the instance lifecycle: construction through the
// caller's callbacks, teardown that leaves nothing behind, and construction
// failures at every allocation that report their category and code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>

#include "support_counting_os.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "foundation/vqlnls.h"

namespace {

// Checks how the OS-layer record and the instance are built, fail and are released, using a heap
// that counts allocations and can make a chosen one fail. svqlcxa makes the record, vqlini builds
// an instance on it, and vqlcex tears the instance down. When vqlini fails, the record still
// belongs to the caller and goes to svqlcxf. Each round that injects a failure resets the heap
// first, because allocation numbers count from that point.
int dummyInput(OsContext *, InputRequest *) { return 1; }
int dummyOutput(OsContext *, OutputRequest *) { return 0; }

TEST(OsContext, MemoryCallbacksAreTakenOnlyAsASet)
{
    testsupport::reset();
    // With the reallocate callback missing, all three memory callbacks fall back to the built-in
    // ones, since mixing sets could free a block with the wrong allocator. The output callback
    // stands apart and is still taken.
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, testsupport::allocate, nullptr, testsupport::release, dummyOutput, nullptr);
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->allocate, svqlalo);
    EXPECT_EQ(os->reallocate, svqlalor);
    EXPECT_EQ(os->free, svqlfre);
    EXPECT_EQ(os->output, dummyOutput);
    EXPECT_EQ(os->input, svqlinp);
    EXPECT_EQ(testsupport::heap().allocations, 0) << "the given allocate callback must not be used";
    svqlcxf(os);
}

TEST(OsContext, CallbackSlots)
{
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(os, nullptr);
    auto input = reinterpret_cast<void (*)()>(dummyInput);
    // A return of 1 means refused. Numbers 14 and 8 are rejected, and 9 is the input slot, which
    // rejects null and keeps its old callback.
    EXPECT_EQ(svqlcxcbs(os, 14, input), 1);
    EXPECT_EQ(svqlcxcbs(os, 8, input), 1);
    EXPECT_EQ(svqlcxcbs(os, 9, nullptr), 1);
    EXPECT_EQ(os->input, svqlinp);
    EXPECT_EQ(svqlcxcbs(os, 9, input), 0);
    EXPECT_EQ(os->input, dummyInput);
    svqlcxf(os);
}

TEST(OsContext, LibraryModeNeverEndsTheProcess)
{
    testsupport::reset();
    // Even the record itself cannot be allocated, so there is no output callback to use and the
    // report goes to standard error.
    testsupport::heap().failAll = true;
    testing::internal::CaptureStderr();
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, testsupport::allocate, testsupport::reallocate, testsupport::release,
                            nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(os, nullptr);
    EXPECT_EQ(err, "Error 13 initializing Quillet\nUnable to allocate dynamic memory\n");

    OsContext library{};
    library.runMode = OS_RUN_LIBRARY;
    // In library mode this must come back to the caller; otherwise the test program would end here
    // with status 3.
    svqlexe(&library, 3); // returns
    testing::internal::CaptureStderr();
    // The second argument selects the explanation and the third is the number printed: 0 gives the
    // message file text, 6 the proxy text, and 9 falls through to "Unknown error".
    svqlexa(&library, 0, 5);
    svqlexa(&library, 6, 5);
    svqlexa(&library, 9, 5);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Error 5 initializing Quillet\nQU2-0667: Message file qu1us.msb not found\n"
              "QU2-0750: You may need to set ZENDAL_HOME to your Zendal software directory\n"
              "Error 5 initializing Quillet\nHTTP proxy setting has incorrect value\n"
              "QU2-1502: The HTTP proxy server specified by http_proxy is not accessible\n"
              "Error 5 initializing Quillet\nUnknown error\n");
}

TEST(OsContextDeathTest, ExecutableModeEndsWithStatusOne)
{
    // A null record is treated as executable mode. svqlexa exits with 1 whatever code it prints,
    // while svqlexe exits with the status it is given. EXPECT_EXIT runs each in a child process.
    EXPECT_EXIT(svqlexa(nullptr, 4, 10), testing::ExitedWithCode(1), "Error 10 initializing Quillet\nInternal error\n");
    EXPECT_EXIT(svqlexe(nullptr, 7), testing::ExitedWithCode(7), "");
}

// The fixture resets the heap but builds nothing, because the tests need to set failures before
// vqlini runs or to measure a whole lifecycle.
class Instance : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset(); }
};

TEST_F(Instance, BuildAndTeardownLeaveNoAllocation)
{
    OsContext *os = testsupport::makeOs();
    ClientContext *ctx = vqlini(os);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->validityMagic, CONTEXT_VALID);
    EXPECT_EQ(os->context, ctx);
    EXPECT_EQ(ctx->scriptDepth, -1);
    EXPECT_EQ(ctx->inputState, 2u);
    EXPECT_EQ(ctx->special.hostCommand, '!');
    EXPECT_STREQ(ctx->sqlPrompt, "SQL> ");
    EXPECT_STREQ(ctx->instanceText, "local");
    EXPECT_STREQ(ctx->sessionDateFormat->text, "DD-MON-YY");
    EXPECT_EQ(ctx->sessionDateFormat->width, 9u);
    EXPECT_EQ(ctx->session->state, SESSION_NOT_CONNECTED);
    EXPECT_EQ(ctx->markup->entmapOn, 1);
    EXPECT_EQ(ctx->markup->markupFlags & 1, 0) << "the default markup leaves HTML off";
    EXPECT_STREQ(ctx->markup->generatorText, "23.1.0");
    EXPECT_EQ(ctx->set.exitCommit, 1u);
    // This guards the emptiness check below: if the build had bypassed the counting callbacks,
    // that check would pass without meaning anything.
    EXPECT_GT(testsupport::heap().live.size(), 10u);

    ctx->libraryInstance = 1;
    // For a library instance, mode 1 releases the OsContext along with the instance, so no svqlcxf
    // follows and os must not be used again.
    EXPECT_EQ(vqlcex(ctx, 1), 0);
    EXPECT_TRUE(testsupport::heap().live.empty()) << testsupport::heap().live.size() << " blocks left";
}

TEST_F(Instance, EmbeddedExitKeepsTheInstance)
{
    OsContext *os = testsupport::makeOs();
    ClientContext *ctx = vqlini(os);
    ASSERT_NE(ctx, nullptr);
    ctx->libraryInstance = 1;
    ctx->exitStatus = 4;
    // Mode 0 hands back the exit status and leaves the instance usable, so a later call with mode
    // 1 is still needed to free it.
    EXPECT_EQ(vqlcex(ctx, 0), 4);
    EXPECT_EQ(ctx->validityMagic, CONTEXT_VALID) << "mode 0 releases nothing";
    EXPECT_EQ(vqlcex(ctx, 1), 4);
    EXPECT_TRUE(testsupport::heap().live.empty());
}

TEST_F(Instance, EveryAllocationFailureReportsItsCodeAndFreesEverything)
{
    OsContext *probe = testsupport::makeOs();
    ClientContext *ctx = vqlini(probe);
    ASSERT_NE(ctx, nullptr);
    // The count is read before the teardown and gives the upper bound for the failure loop.
    long total = testsupport::heap().allocations;
    ctx->libraryInstance = 1;
    vqlcex(ctx, 1);

    // The anchors demand that the error output be exactly one report, so a second message during
    // cleanup would fail the match.
    const std::regex report("^Error ([0-9]+) initializing Quillet\nUnable to allocate dynamic memory\n$");
    std::set<unsigned> codes;
    // Allocation 1 is the OsContext, made before the failure is armed, so 2 is the first that
    // vqlini makes itself.
    for (long n = 2; n <= total; n++) {
        testsupport::reset();
        OsContext *os = testsupport::makeOs();
        ASSERT_NE(os, nullptr);
        testsupport::heap().failAt = n;
        testing::internal::CaptureStderr();
        ClientContext *c = vqlini(os);
        std::string err = testing::internal::GetCapturedStderr();
        if (c == nullptr) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(err, m, report)) << "allocation " << n << ": " << err;
            // Several allocations may share one code, so the codes are gathered in a set and
            // compared with the required list after the loop.
            codes.insert(static_cast<unsigned>(std::stoul(m[1])));
            EXPECT_EQ(testsupport::heap().live.size(), 1u) << "allocation " << n << ": only the OsContext may remain";
            svqlcxf(os);
        } else {
            // Optional records (AUTOTRACE, APPINFO, EDITFILE, COPY) only warn.
            EXPECT_TRUE(err.empty()) << err;
            c->libraryInstance = 1;
            vqlcex(c, 1);
        }
        EXPECT_TRUE(testsupport::heap().live.empty()) << "allocation " << n;
    }
    for (unsigned code : {1u, 2u, 8u, 9u, 16u, 17u, 18u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u,
                          31u, 34u, 44u, 50u, 52u})
        EXPECT_TRUE(codes.count(code)) << "no failure reported code " << code;
}

TEST_F(Instance, OptionalRecordsOnlyWarn)
{
    // Find the allocation of the AUTOTRACE record by failing each in turn and
    // looking for its warning on the output channel.
    OsContext *probe = testsupport::makeOs();
    ClientContext *ctx = vqlini(probe);
    long total = testsupport::heap().allocations;
    ctx->libraryInstance = 1;
    vqlcex(ctx, 1);
    bool sawAutotrace = false, sawAppinfo = false;
    for (long n = 2; n <= total; n++) {
        testsupport::reset();
        OsContext *os = testsupport::makeOs();
        testsupport::heap().failAt = n;
        testing::internal::CaptureStderr();
        ClientContext *c = vqlini(os);
        testing::internal::GetCapturedStderr();
        if (c == nullptr) {
            svqlcxf(os);
            continue;
        }
        const std::string &out = testsupport::heap().output;
        // The same message number serves more than one record, so the command named in the text
        // has to be checked as well.
        if (out.find("0610") != std::string::npos && out.find("SET AUTOTRACE") != std::string::npos) {
            sawAutotrace = true;
            // The instance stays usable without this record, so code that reads the pointer has to
            // expect null.
            EXPECT_EQ(c->autotrace, nullptr);
        }
        if (out.find("0610") != std::string::npos && out.find("SET APPINFO") != std::string::npos) {
            sawAppinfo = true;
            EXPECT_EQ(c->appInfoStack, nullptr);
        }
        c->libraryInstance = 1;
        vqlcex(c, 1);
    }
    EXPECT_TRUE(sawAutotrace);
    EXPECT_TRUE(sawAppinfo);
}

TEST_F(Instance, EnvironmentSettings)
{
    // Field 0 selects lengthSemantics and field 1 the lowest bit of testMode. The rows with a null
    // value give the result for an unset variable.
    const struct { const char *name, *value; int field; int expected; } cases[] = {
        {"NLS_LENGTH_SEMANTICS", "CHAR", 0, 2},
        {"NLS_LENGTH_SEMANTICS", "byte", 0, 0},
        {"NLS_LENGTH_SEMANTICS", nullptr, 0, 0},
        {"_ZDL_QUILLET_TST", "true", 1, 1},
        {"_ZDL_QUILLET_TST", "yes", 1, 0},
        {"_ZDL_QUILLET_TST", nullptr, 1, 0},
    };
    for (const auto &c : cases) {
        if (c.value != nullptr)
            setenv(c.name, c.value, 1);
        else
            unsetenv(c.name);
        // The variables are read while the instance is being built, so each row needs a fresh one
        // made after the environment is set.
        OsContext *os = testsupport::makeOs();
        ClientContext *ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        int got = c.field == 0 ? ctx->lengthSemantics : (ctx->testMode & 1);
        EXPECT_EQ(got, c.expected) << c.name << "=" << (c.value ? c.value : "(unset)");
        ctx->libraryInstance = 1;
        vqlcex(ctx, 1);
        unsetenv(c.name);
    }
}

} // namespace

namespace {

using SessionDate = testsupport::InstanceTest;

TEST_F(SessionDate, TheLanguageFormatSetsTheWidth)
{
    std::snprintf(ctx->nlsLanguage->dateFormat, sizeof ctx->nlsLanguage->dateFormat, "%s", "DD-MONTH-YYYY HH24:MI");
    ASSERT_EQ(vqlinisetcurdatefmt(ctx), 1);
    EXPECT_STREQ(ctx->sessionDateFormat->text, "DD-MONTH-YYYY HH24:MI");
    // The width is that of the formatted date, not of the format text, which has 21 characters.
    // MONTH takes nine, for the longest English name: 2+1+9+1+4 for the date, a blank, then 2+1+2
    // for the time, 23 in all.
    EXPECT_EQ(ctx->sessionDateFormat->width, 23u);
}

TEST_F(SessionDate, ARefusedFormatLeavesTheDefault)
{
    std::snprintf(ctx->nlsLanguage->dateFormat, sizeof ctx->nlsLanguage->dateFormat, "%s", "DD-XQ-YY");
    // A refused format still returns 1, so the return value does not reveal the refusal. It shows
    // in message 2021 and in the default that stays, whose width is 2+1+3+1+2 = 9.
    ASSERT_EQ(vqlinisetcurdatefmt(ctx), 1);
    EXPECT_STREQ(ctx->sessionDateFormat->text, "DD-MON-YY");
    EXPECT_EQ(ctx->sessionDateFormat->width, 9u);
    EXPECT_NE(testsupport::heap().output.find("2021"), std::string::npos) << testsupport::heap().output;
}

} // namespace
