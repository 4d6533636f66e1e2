// The session's language taken over by the instance, over a real session:
// after ALTER SESSION the date format sizes DATE columns and the number
// characters show numbers, the length semantics follow NLS_LENGTH_SEMANTICS,
// a description equal to the one in force changes nothing, and one that
// cannot be read leaves the default date format after internal error 2024
// until the next read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/vqlini.h"
#include "exec/vqlstm.h"
#include "foundation/vqlmsgf.h"
#include "platform/nls/nls.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

// Changes a live session's language and checks what the context keeps of it. A statement sent
// through run has its settings in force when the call returns, while one sent through
// behindTheBack leaves the context on its old settings until a test calls vqlinls itself. query
// collects rendered rows from the shared heap().output, which it clears first, so the text it
// returns belongs to one statement. The tests need the connected ctx of the base fixture and treat
// a result of 0 from run as failure.
class SessionLanguageTest : public testsupport::ConnectedInstanceTest {
protected:
    int run(const std::string &text, uint32_t kind = STATEMENT_INTERNAL)
    {
        return vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), kind, nullptr, nullptr);
    }
    // Runs a statement straight through the call interface, behind the
    // executor's back: only vqlinls can then learn what it changed.
    void behindTheBack(const std::string &text)
    {
        // The statement borrows the context's own service and error handles, so the change lands
        // in the same session that vqlinls reads later.
        HandleSet *h = ctx->handles;
        auto *svc = static_cast<ZDXSvcCtx *>(h->serviceContext);
        auto *err = static_cast<ZDXError *>(h->error);
        ZDXStmt *st = nullptr;
        // A failed ASSERT returns from this helper alone, and the calling test carries on. That
        // form of return is also why the helper is void.
        ASSERT_EQ(ZDXStmtPrepare2(svc, &st, err, text.c_str(), static_cast<uint32_t>(text.size()), nullptr, 0,
                                  ZDX_NTV_SYNTAX, 0),
                  ZDX_SUCCESS);
        ASSERT_EQ(ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
        ZDXStmtRelease(st, err, nullptr, 0, 0);
    }
    std::string query(const std::string &text)
    {
        heap().output.clear();
        // EXPECT is used because ASSERT cannot return from a function that has a value to give
        // back.
        EXPECT_NE(run(text, STATEMENT_INTERNAL_QUERY), 0) << heap().output;
        return heap().output;
    }
};

TEST_F(SessionLanguageTest, TheDateFormatSizesDateColumns)
{
    struct Case {
        const char *format;
        // Width is the longest text the format can give, with 9 as the floor. 'FMMonth DD, YYYY'
        // needs 9 for September, then 1 + 2 + 2 + 4, which makes 18, although the December date
        // shown takes only 17.
        uint32_t width;
        const char *shown;
    } cases[] = {
        {"YYYY-MM-DD", 10, "1980-12-17"},
        {"YYYY-MM-DD HH24:MI:SS", 19, "1980-12-17 09:05:00"},
        {"DD/MM/RR", 9, "17/12/80"},               /* never narrower than DD-MON-YY */
        {"FMMonth DD, YYYY", 18, "December 17, 1980"},
        {"DD-MON-YY", 9, "17-DEC-80"},
    };
    ctx->set.pageSize = 0;
    for (const Case &k : cases) {
        ASSERT_NE(run(std::string("alter session set nls_date_format = '") + k.format + "'"), 0) << heap().output;
        ASSERT_NE(ctx->sessionDateFormat, nullptr);
        EXPECT_STREQ(ctx->sessionDateFormat->text, k.format);
        EXPECT_EQ(ctx->sessionDateFormat->width, k.width) << k.format;
        // The explicit mask keeps the parsing independent of the session format, so only the
        // display varies. It has no seconds, hence the :00 in the second case.
        std::string row = query("select to_date('1980-12-17 09:05', 'YYYY-MM-DD HH24:MI') d from dual");
        EXPECT_EQ(row, std::string(k.shown) + "\n") << k.format;
    }
}

TEST_F(SessionLanguageTest, TheNumberCharactersShowNumbers)
{
    ctx->set.pageSize = 0;
    // With width 8, 1,5 gets five leading blanks and -,25 gets four, plus one blank between the
    // columns.
    ctx->set.numWidth = 8;
    ASSERT_NE(run("alter session set nls_numeric_characters = ',.'"), 0) << heap().output;
    EXPECT_EQ(ctx->nlsLanguage->decimalChar, ',');
    EXPECT_EQ(ctx->nlsLanguage->groupChar, '.');
    EXPECT_EQ(query("select 1.5 a, -0.25 b from dual"), "     1,5     -,25\n");
    // G and D take the session's characters. The eight places of the model and one for the sign
    // give the nine characters of ' 1.234,50'.
    std::snprintf(ctx->set.numFormat, sizeof ctx->set.numFormat, "%s", "9G999D99");
    EXPECT_EQ(query("select 1234.5 a from dual"), " 1.234,50\n");
    std::snprintf(ctx->set.numFormat, sizeof ctx->set.numFormat, "%s", "9,999.99");
    EXPECT_EQ(query("select 1234.5 a from dual"), " 1,234.50\n") << "',' and '.' in a model stay themselves";
    // An empty model hands number display back to numWidth.
    ctx->set.numFormat[0] = '\0';
    ASSERT_NE(run("alter session set nls_numeric_characters = '.,'"), 0) << heap().output;
    EXPECT_EQ(query("select 1.5 a from dual"), "     1.5\n");
}

TEST_F(SessionLanguageTest, LengthSemanticsFollowTheSession)
{
    ASSERT_EQ(ctx->lengthSemantics, 0);
    ASSERT_NE(run("alter session set nls_length_semantics = char"), 0) << heap().output;
    EXPECT_EQ(ctx->lengthSemantics, 2);
    ASSERT_NE(run("alter session set nls_length_semantics = byte"), 0) << heap().output;
    EXPECT_EQ(ctx->lengthSemantics, 0);
}

TEST_F(SessionLanguageTest, AnEqualDescriptionChangesNothing)
{
    heap().output.clear();
    const SessionDateFormat *format = ctx->sessionDateFormat;
    const void *messages = ctx->messageFiles->qu2Cache;
    // The count and both pointers are taken before the read, so a rebuild that gives equal
    // contents would still be noticed.
    long before = heap().allocations;
    EXPECT_EQ(vqlinls(ctx), 1);
    EXPECT_EQ(heap().allocations, before);
    EXPECT_EQ(ctx->sessionDateFormat, format);
    EXPECT_EQ(ctx->messageFiles->qu2Cache, messages);

    behindTheBack("alter session set nls_date_format = 'YYYY-MM-DD'");
    // The context still holds the old format here, which proves that the direct call bypassed it.
    EXPECT_STREQ(ctx->sessionDateFormat->text, "DD-MON-YY");
    EXPECT_EQ(vqlinls(ctx), 1);
    EXPECT_GT(heap().allocations, before) << "the messages and the date format are made again";
    EXPECT_STREQ(ctx->sessionDateFormat->text, "YYYY-MM-DD");
    EXPECT_EQ(ctx->sessionDateFormat->width, 10u);
    EXPECT_NE(ctx->messageFiles->qu2Cache, nullptr);
    EXPECT_EQ(heap().output, "");
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(SessionLanguageTest, AnUnreadableDescriptionLeavesTheDefaultDateFormat)
{
    // A format other than the default is set first, otherwise the fall back to DD-MON-YY could not
    // be seen.
    ASSERT_NE(run("alter session set nls_date_format = 'YYYY-MM-DD'"), 0) << heap().output;
    ASSERT_STREQ(ctx->sessionDateFormat->text, "YYYY-MM-DD");
    ASSERT_EQ(ZDXTestInjectFault(static_cast<ZDXEnv *>(ctx->handles->environment), "ZDXAttrGet", 0, 1, ZDX_ERROR,
                                 3113),
              ZDX_SUCCESS);
    heap().output.clear();
    // The result is 1 even when the read fails, so the failure shows only in the message and in
    // the date format.
    EXPECT_EQ(vqlinls(ctx), 1);
    EXPECT_NE(heap().output.find("state 2024, values 3113"), std::string::npos) << heap().output;
    EXPECT_STREQ(ctx->sessionDateFormat->text, "DD-MON-YY");
    EXPECT_EQ(ctx->sessionDateFormat->width, 9u);
    heap().output.clear();
    EXPECT_EQ(vqlinls(ctx), 1) << "the next read brings the session's format back";
    EXPECT_STREQ(ctx->sessionDateFormat->text, "YYYY-MM-DD");
    EXPECT_EQ(heap().output, "");
}
#endif

} // namespace
