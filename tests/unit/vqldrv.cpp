// The driver's command-line pieces: the logon words rewritten into the logon
// text (connect identifier quoted, privilege and edition clauses), with the
// argument-vector word blanked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support_counting_os.h"
#include "driver/vqldrv.h"
#include "driver/vqlini.h"

namespace {

// The cases call the driver's functions directly with ready-made words, so a refusal can be told
// from a rewrite without starting the program.
class Logon : public testsupport::InstanceTest {
protected:
    // Runs the words as the driver does; "" when a word is refused.
    std::string rewrite(std::vector<std::string> words)
    {
        LogonText logon{};
        // The blanking happens in this buffer, so the check below reads the very bytes the driver
        // was given.
        std::string first = words[0];
        if (!vqldrvlogonfirst(ctx, first.data(), logon))
            return "";
        EXPECT_EQ(first.find_first_not_of(' '), std::string::npos) << "the argument word is blanked";
        // Kept outside the loop because AS and its privilege may arrive as two words: "as",
        // "sysdba" is accepted, while "sysdba" alone and "as", "as" are refused.
        bool sawAs = false;
        for (size_t i = 1; i < words.size(); i++) {
            const std::string &w = words[i];
            int ok = (w[0] == 'e' || w[0] == 'E') ? vqldrvedition(ctx, w.c_str(), logon)
                                                  : vqldrvlogonword(ctx, w.c_str(), logon, sawAs);
            // One refused word discards the whole text, even after a complete privilege clause, as
            // with "as sysoper" followed by "ignored?".
            if (!ok)
                return "";
        }
        return logon.text;
    }
};

TEST_F(Logon, WordsBecomeTheLogonText)
{
    // The identifier gains single quotes unless it already has quotes of either kind. Inside the
    // first word a trailing clause is split off and keeps its case, but " x" is no clause and
    // stays in the identifier, giving 'db x'. A privilege given in later words comes out in upper
    // case.
    const struct {
        std::vector<std::string> words;
        const char *text;
    } cases[] = {
        {{"u@db", "as", "sysdba"}, "u@'db' AS SYSDBA"},
        {{"u@'db'"}, "u@'db'"},
        {{"u@\"db\""}, "u@\"db\""},
        {{"scott/tiger"}, "scott/tiger"},
        {{"u/p@db as sysdba"}, "u/p@'db' as sysdba"},
        {{"u/p@db edition=e1"}, "u/p@'db' edition=e1"},
        {{"u/p@db x"}, "u/p@'db x'"},
        {{"u@db", "AS", "SYSKM"}, "u@'db' AS SYSKM"},
        {{"u@db", "as sysoper", "ignored?"}, ""},
        {{"u@db", "as sysoper"}, "u@'db' AS SYSOPER"},
        {{"u@db", "sysdba"}, ""},
        {{"u@db", "as", "as"}, ""},
        {{"u@db", "banana"}, ""},
        {{"u@db", "EDITION=ora$base"}, "u@'db' EDITION=ora$base"},
        {{"u@db", "edition="}, ""},
        {{"/", "as", "sysdba"}, "/ AS SYSDBA"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rewrite(c.words), c.text) << c.words[0];
}

TEST_F(Logon, TokensOfALogonText)
{
    char token[16];
    uint32_t length = 0, consumed = 0, keyword = 0;
    int kind = 0, status = 0;
    vqldrvcontk(ctx, "  AS sysdba", token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    EXPECT_EQ(kind, 1);
    // The count includes the leading blanks: two of them plus the two letters of AS.
    EXPECT_EQ(consumed, 4u);
    vqldrvcontk(ctx, " sysdba", token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(keyword, 2u);
    vqldrvcontk(ctx, "EDITION=x", token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    EXPECT_EQ(kind, 6);
    vqldrvcontk(ctx, "   ", token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    EXPECT_EQ(kind, -1);
    vqldrvcontk(ctx, "averyveryverylongtoken", token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    // The length is that of the whole token, 22, although only 15 characters and the terminator
    // fit in the copy; comparing the two reveals a cut.
    EXPECT_EQ(length, 22u);
    EXPECT_EQ(std::string(token).size(), sizeof token - 1) << "the copy is bounded";
}

} // namespace
