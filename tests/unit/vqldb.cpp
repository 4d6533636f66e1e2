// What the instance commands share and what they ask the instance: the
// tokenizer of their operands (keywords whole, quotes, '=', numbers, the
// buffer limit), the quoting of the names and texts they put into their
// statements, and the inquiries, whose failures are reported without ending
// the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/vqldb.h"
#include "support_connected.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

class Tokenizer : public testsupport::InstanceTest {
protected:
    // Every token of the text as "token:word", the words as the buffer
    // holds them.
    std::string tokens(const char *text, const DbaKeyword *table, uint32_t size = DBA_WORD_SIZE)
    {
        std::string out;
        std::vector<char> word(size);
        const char *p = text;
        for (int guard = 0; guard < 20; ++guard) {
            int32_t token = 99;
            p = vqldbcgtk(ctx, p, table, &token, word.data(), size);
            out += (out.empty() ? "" : " ") + std::to_string(token) + ":" + word.data();
            if (token == DBA_END)
                break;
        }
        return out;
    }
};

TEST_F(Tokenizer, WordsKeywordsNumbersAndQuotes)
{
    struct Case {
        const char *text;
        const DbaKeyword *table;
        const char *tokens;
    };
    const Case cases[] = {
        {"", kStartupKeywords, "0:"},
        {"   \t ", kStartupKeywords, "0:"},
        {"=x", kStartupKeywords, "-3: -1:x 0:"},
        {"pfile=name", kStartupKeywords, "3:pfile -3: -1:name 0:"},
        {"123", kArchiveLogKeywords, "-2:123 0:"},
        {"123 TO dest", kArchiveLogKeywords, "-2:123 306:TO -1:dest 0:"},
        {"'123'", kArchiveLogKeywords, "-1:123 0:"},
        // Whole keywords only, in any case.
        {"FORCE Force force forc", kStartupKeywords, "1:FORCE 1:Force 1:force -1:forc 0:"},
        {"auto cancel logfile", kRecoverKeywords, "202:auto 203:cancel -1:logfile 0:"},
        // A quoted word keeps its blanks; with a table it loses its quotes.
        {"'a b' c", kStartupKeywords, "-1:a b -1:c 0:"},
        {"'a b' c", nullptr, "-1:'a b' -1:c 0:"},
        {"'ab'cd", kStartupKeywords, "-1:abcd 0:"},
        {"'ab'cd", nullptr, "-1:'ab'cd 0:"},
        // A quoted keyword is the keyword; an unterminated quote ends at the end.
        {"\"open\" 'mount", kStartupKeywords, "5:open 4:mount 0:"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.text, c.table), c.tokens) << c.text;
}

TEST_F(Tokenizer, AWordLongerThanTheBufferGoesOnInTheNextToken)
{
    EXPECT_EQ(tokens("abcdefgh", nullptr, 4), "-1:abc -1:def -1:gh 0:");
    EXPECT_EQ(tokens("12345 x", kArchiveLogKeywords, 4), "-2:123 -2:45 -1:x 0:");
}

TEST(StatementNames, PlainNamesStayQuotedOnesAreDoubled)
{
    struct Case {
        const char *name;
        uint32_t size;
        int ok;
        const char *out;
    };
    const Case cases[] = {
        {"pdb1", 64, 1, "pdb1"},
        {"My$DB_2#", 64, 1, "My$DB_2#"},
        // Anything else cannot reach past the name.
        {"x MOUNT; DROP", 64, 1, "\"x MOUNT; DROP\""},
        {"a\"b", 64, 1, "\"a\"\"b\""},
        {"1db", 64, 1, "\"1db\""},
        {"", 64, 0, ""},
        {"longname", 8, 0, ""},
        {"a b", 5, 0, ""},
    };
    for (const Case &c : cases) {
        char out[64] = "";
        uint32_t length = static_cast<uint32_t>(std::strlen(c.name));
        EXPECT_EQ(vqldbcqname(c.name, length, out, c.size), c.ok) << c.name;
        if (c.ok) {
            EXPECT_STREQ(out, c.out) << c.name;
        }
    }
    char text[32];
    ASSERT_EQ(vqldbcqstr("/arch/it's", text, sizeof text), 1);
    EXPECT_STREQ(text, "/arch/it''s");
    EXPECT_EQ(vqldbcqstr("''''", text, 8), 0);
}

class Inquiries : public testsupport::ConnectedInstanceTest {};

#ifdef ZENDAL_TEST_HOOKS
// An attribute the server cannot read is reported and the kind of an
// ordinary database instance is taken; the program goes on.
TEST_F(Inquiries, AFailedReadIsReportedAndTheCommandGoesOn)
{
    auto *env = static_cast<ZDXEnv *>(ctx->handles->environment);
    heap().output.clear();
    ASSERT_EQ(ZDXTestInjectFault(env, "ZDXAttrGet", 0, 1, ZDX_ERROR, 3113), ZDX_SUCCESS);
    ctx->instanceTypeCache = 0;
    EXPECT_EQ(vqloitGet(ctx), INSTANCE_DATABASE);
    EXPECT_NE(heap().output.find("QU2-0642"), std::string::npos) << heap().output;
    EXPECT_NE(heap().output.find("Work continues"), std::string::npos) << heap().output;
    EXPECT_EQ(ctx->exitStatus, 0);
    EXPECT_EQ(ctx->fatalCondition, 0);

    heap().output.clear();
    ASSERT_EQ(ZDXTestInjectFault(env, "ZDXAttrGet", 0, 1, ZDX_ERROR, 3113), ZDX_SUCCESS);
    EXPECT_EQ(vqloitVolGet(ctx), VOLUMES_UNKNOWN);
    EXPECT_NE(heap().output.find("Work continues"), std::string::npos) << heap().output;
    // Asked again, the server answers.
    EXPECT_EQ(vqloitVolGet(ctx), VOLUMES_NONE);
    EXPECT_EQ(ctx->fatalCondition, 0);
}

// A container query that fails leaves the error number apart from the
// container type.
TEST_F(Inquiries, AFailedContainerQueryKeepsItsErrorApart)
{
    auto *env = static_cast<ZDXEnv *>(ctx->handles->environment);
    ASSERT_EQ(ZDXTestInjectFault(env, "ZDXStmtExecute", 0, 1, ZDX_ERROR, 3), ZDX_SUCCESS);
    EXPECT_EQ(vqloitpdbChk(ctx), CONTAINER_FAILED);
    EXPECT_EQ(ctx->containerType, CONTAINER_FAILED);
    EXPECT_EQ(ctx->containerError, 3);
    EXPECT_EQ(vqloitpdbChk(ctx), CONTAINER_NONE);
    EXPECT_EQ(ctx->containerError, 0);
}
#endif

} // namespace
