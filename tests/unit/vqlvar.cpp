// The substitution-variable store: create, update, find and remove in
// creation order, the name rules, the 2048 limit, BUFFER definitions that
// do not fit, the dynamic _DATE, failed allocations that must leave the
// table as it was, the name scanner, and the SQL.option pseudo-variables;
// the name index, which must find exactly what a scan of the table finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "report/vqlrpt.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

// Defines, finds, reads and removes substitution variables, and checks after each step both the
// returned code and the table in ctx. Definitions go in through vqlpsv, plain lookups through
// vqlfve, and reads that also answer the date and the SQL. names through vqlgsv; vqlfrs removes an
// entry. The table keeps creation order in ctx->variables, and an index beside it serves lookups,
// so the two must change together. The derived VariableIndex fixture reuses these helpers under
// three character sets and compares each indexed lookup with a linear scan.
class VariableStore : public testsupport::InstanceTest {
protected:
    // The spec takes a writable name, hence the local copy. It is gone when store returns, yet the
    // tests read names later, so the table cannot point into it. Capacity counts the terminator:
    // "first" gives length 5 and capacity 6.
    int store(const char *name, const char *value)
    {
        std::string work = name;
        VariableSpec spec{};
        spec.name = work.data();
        spec.type = VAR_CHAR;
        spec.length = static_cast<int16_t>(std::strlen(value));
        spec.capacity = static_cast<int16_t>(spec.length + 1);
        return vqlpsv(ctx, &spec, value);
    }
    // Lists the names in slot order, which is how the tests observe creation order.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < ctx->variableCount; i++)
            out.emplace_back(ctx->variables[i]->name);
        return out;
    }
    std::string valueOf(const char *name)
    {
        SubstitutionVariable *v = vqlgsv(ctx, name);
        return v == nullptr ? "<none>" : std::string(v->value, static_cast<size_t>(v->length));
    }
};

/* _DATE, _CONNECT_IDENTIFIER, _USER, _PRIVILEGE, _QUILLET_RELEASE, _EDITOR. */
constexpr uint32_t kPredefined = 6;

TEST_F(VariableStore, ConstructionDefinesThePredefinedVariablesInOrder)
{
    EXPECT_EQ(names(), (std::vector<std::string>{"_DATE", "_CONNECT_IDENTIFIER", "_USER", "_PRIVILEGE",
                                                 "_QUILLET_RELEASE", "_EDITOR"}));
    EXPECT_EQ(valueOf("_USER"), "");
    EXPECT_EQ(valueOf("_CONNECT_IDENTIFIER"), "");
    SubstitutionVariable *date = vqlfve(ctx, "_date");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->dynamic, 1);
}

TEST_F(VariableStore, NamesAreOneVariableWhateverTheirCase)
{
    ASSERT_EQ(store("x", "first"), STORE_OK);
    // The new value has 29 characters against 5, so the storage must grow, while the other
    // spelling must not add a second entry.
    ASSERT_EQ(store("X", "second, longer than the first"), STORE_OK);
    EXPECT_EQ(ctx->variableCount, kPredefined + 1);
    SubstitutionVariable *v = vqlfve(ctx, "x");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "X");
    EXPECT_EQ(valueOf("x"), "second, longer than the first");
    EXPECT_EQ(v->value[v->length], '\0');
    EXPECT_GE(v->capacity, v->length + 1);
    ASSERT_EQ(store("x", "s"), STORE_OK); /* shrinking reuses the storage */
    EXPECT_EQ(valueOf("X"), "s");
}

TEST_F(VariableStore, RemovalKeepsTheCreationOrderOfTheOthers)
{
    for (const char *n : {"a", "b", "c"})
        ASSERT_EQ(store(n, n), STORE_OK);
    vqlfrs(ctx, vqlfve(ctx, "b"));
    EXPECT_EQ(names(), (std::vector<std::string>{"_DATE", "_CONNECT_IDENTIFIER", "_USER", "_PRIVILEGE",
                                                 "_QUILLET_RELEASE", "_EDITOR", "A", "C"}));
    // The slots after the removed one move down, and the slot freed at the end of the table is
    // cleared.
    EXPECT_EQ(ctx->variables[ctx->variableCount], nullptr);
    vqlfrs(ctx, ctx->pseudoVariable); /* not in the table: left alone */
    EXPECT_EQ(ctx->variableCount, kPredefined + 2);
}

TEST_F(VariableStore, NameRules)
{
    struct Case {
        const char *name;
        int result;
    } cases[] = {
        {"a-b", STORE_BAD_NAME}, {"a b", STORE_BAD_NAME}, {"a.b", STORE_BAD_NAME}, {"", STORE_BAD_NAME},
        {"1", STORE_OK},         {"_X", STORE_OK},        {"a_1b", STORE_OK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store(c.name, "v"), c.result) << c.name;
}

TEST_F(VariableStore, TheTableHoldsAtMost2048)
{
    // The predefined variables already take slots, so the loop starts at their count and creates
    // v6 to v2047. That is why v100 exists for the redefinition below.
    uint32_t start = ctx->variableCount;
    for (uint32_t i = start; i < VARIABLE_LIMIT; i++)
        ASSERT_EQ(store((std::string("v") + std::to_string(i)).c_str(), "x"), STORE_OK);
    EXPECT_EQ(store("one_too_many", "x"), STORE_TABLE_FULL);
    EXPECT_EQ(ctx->variableCount, VARIABLE_LIMIT);
    EXPECT_EQ(vqlfve(ctx, "one_too_many"), nullptr);
    // A full table still accepts a new value for an existing name, as that needs no new slot.
    EXPECT_EQ(store("v100", "redefined"), STORE_OK);
    EXPECT_EQ(valueOf("v100"), "redefined");
}

TEST_F(VariableStore, BufferDefinitionsGoOnlyIntoBuffers)
{
    EXPECT_EQ(store("sql.sql", "text"), STORE_BUFFER_MISMATCH);
    EXPECT_EQ(store("SQL.Command", "text"), STORE_BUFFER_MISMATCH);

    BufferValue source{};
    char text[] = "select 1";
    source.data = text;
    // sizeof counts the terminator, so "select 1" gives 9.
    source.length = sizeof text;
    source.capacity = sizeof text;
    char name[] = "buf";
    VariableSpec spec{};
    spec.name = name;
    spec.type = VAR_BUFFER;
    // A BUFFER definition carries its source in spec.value and passes null as the text argument,
    // the reverse of what store does for CHAR.
    spec.value = reinterpret_cast<char *>(&source);
    ASSERT_EQ(vqlpsv(ctx, &spec, nullptr), STORE_OK);
    SubstitutionVariable *v = vqlfve(ctx, "BUF");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VAR_BUFFER);
    EXPECT_STREQ(reinterpret_cast<BufferValue *>(v->value)->data, "select 1");
    /* Neither a CHAR value into the BUFFER nor a BUFFER into a CHAR. */
    EXPECT_EQ(store("buf", "plain"), STORE_BUFFER_MISMATCH);
    EXPECT_EQ(v->type, VAR_BUFFER);
    ASSERT_EQ(store("plain", "p"), STORE_OK);
    char plain[] = "plain";
    // Only the name changes; the spec still describes the buffer, now aimed at an existing CHAR
    // variable.
    spec.name = plain;
    EXPECT_EQ(vqlpsv(ctx, &spec, nullptr), STORE_BUFFER_MISMATCH);
    EXPECT_EQ(vqlfve(ctx, "plain")->type, VAR_CHAR);
}

TEST_F(VariableStore, EveryFailedAllocationLeavesTheTableAsItWas)
{
    for (long n = 1; n <= 3; n++) {
        // The failing allocation is set relative to the running counter, so it is worked out again
        // on each pass: the first, second and third allocation of a new definition fail in turn.
        // Each pass must leave no trace, or the next would start from a different table.
        testsupport::heap().failAt = testsupport::heap().allocations + n;
        EXPECT_EQ(store("fresh", "value"), STORE_NO_MEMORY) << n;
        EXPECT_EQ(vqlfve(ctx, "fresh"), nullptr);
        EXPECT_EQ(ctx->variableCount, kPredefined);
    }
    testsupport::heap().failAt = 0;
    ASSERT_EQ(store("grown", "a"), STORE_OK);
    // Growing a value must obtain the new storage before giving up the old one; otherwise "a"
    // would be lost when this allocation fails.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    EXPECT_EQ(store("grown", "a much longer value"), STORE_NO_MEMORY);
    testsupport::heap().failAt = 0;
    EXPECT_EQ(valueOf("grown"), "a");
}

TEST_F(VariableStore, AnEmptyDateFollowsTheClockAndAnyOtherValueFixesIt)
{
    ASSERT_NE(ctx->sessionDateFormat, nullptr);
    char expected[64];
    // The length goes in as the size of the buffer and comes back as the number of characters
    // written.
    uint32_t length = sizeof expected;
    ASSERT_EQ(vqlgdtgdate(ctx, expected, &length, ctx->sessionDateFormat->text,
                          static_cast<uint32_t>(std::strlen(ctx->sessionDateFormat->text))),
              0);
    EXPECT_EQ(valueOf("_date"), std::string(expected, length));

    ASSERT_EQ(store("_DATE", "01-JAN-20"), STORE_OK);
    EXPECT_EQ(vqlfve(ctx, "_DATE")->dynamic, 0);
    EXPECT_EQ(valueOf("_DATE"), "01-JAN-20");
    // Storing an empty value undoes the fixed date: the variable becomes dynamic again and reads
    // as the clock does.
    ASSERT_EQ(store("_date", ""), STORE_OK);
    EXPECT_EQ(vqlfve(ctx, "_DATE")->dynamic, 1);
    EXPECT_EQ(valueOf("_DATE"), std::string(expected, length));
    /* The same empty value under another name is just empty. */
    ASSERT_EQ(store("_dates", ""), STORE_OK);
    EXPECT_EQ(vqlfve(ctx, "_DATES")->dynamic, 0);
}

TEST_F(VariableStore, NameScanner)
{
    char out[VARIABLE_NAME_LIMIT + 1];
    const char *text = "  AbC.rest";
    // The scanner skips leading blanks and lower-cases the name, whereas vqlgvn in the next test
    // gives upper case.
    const char *after = vqlsym(ctx, out, text, 1);
    EXPECT_STREQ(out, "abc");
    EXPECT_STREQ(after, "rest"); /* the CONCAT character is consumed */

    // The longest legal name fills out except for the byte reserved for the terminator.
    std::string longest(VARIABLE_NAME_LIMIT, 'n');
    vqlsym(ctx, out, longest.c_str(), 1);
    EXPECT_EQ(std::strlen(out), VARIABLE_NAME_LIMIT);

    std::string tooLong = longest + "n tail";
    testsupport::heap().output.clear();
    // A name one character too long yields an empty result, but the scan still passes over the
    // whole of it, so the caller resumes at " tail" and not in the middle of the name.
    after = vqlsym(ctx, out, tooLong.c_str(), 1);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(after, " tail");
    EXPECT_NE(testsupport::heap().output.find("QU2-0318"), std::string::npos);
    // The message quotes just the first five characters, followed by dots.
    EXPECT_NE(testsupport::heap().output.find("\"nnnnn...\""), std::string::npos);

    vqlsym(ctx, out, "'quoted'", 1);
    EXPECT_STREQ(out, "");
}

TEST_F(VariableStore, ReferenceNames)
{
    // Blanks inside the parentheses are dropped, but a blank before the opening one ends the name,
    // so "sum (a)" gives just SUM. A period belongs to the name here, although vqlsym stops at it.
    // An unclosed parenthesis ends at the semicolon.
    struct Case {
        const char *text;
        const char *name;
        const char *rest;
    } cases[] = {
        {"sum( a , b ) tail", "SUM(A,B)", " tail"},
        {"sum (a)", "SUM", " (a)"},
        {"x.y z", "X.Y", " z"},
        {"count(a;", "COUNT(A", ";"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        char out[VARIABLE_NAME_LIMIT + 1];
        const char *after = vqlgvn(ctx, out, c.text);
        EXPECT_STREQ(out, c.name) << c.text;
        EXPECT_STREQ(after, c.rest) << c.text;
    }
    EXPECT_EQ(ctx->special.concat, '.'); /* restored */
}

TEST_F(VariableStore, OptionsReadAsPseudoVariables)
{
    SubstitutionVariable *v = vqlgsv(ctx, "sql.concat");
    ASSERT_NE(v, nullptr);
    // The answer sits in ctx->pseudoVariable and not in a table entry, so read it before asking
    // for another option.
    EXPECT_EQ(v, ctx->pseudoVariable);
    EXPECT_EQ(v->type, VAR_CHAR);
    // The character is shown as its hexadecimal code: a period is 2e in ASCII.
    EXPECT_EQ(std::string(v->value, static_cast<size_t>(v->length)), "2e");
    ctx->special.concat = '\0';
    EXPECT_STREQ(vqlgsv(ctx, "SQL.CONCAT")->value, "OFF");

    v = vqlgsv(ctx, "SQL.PAGES"); /* the option table's abbreviations apply */
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VAR_NUMBER);
    char text[16];
    // The width of 5 right-aligns the number, so 14 gets three blanks in front.
    vqlfmv(ctx, v, text, "", 5);
    EXPECT_STREQ(text, "   14");
    EXPECT_EQ(vqlgsv(ctx, "SQL.PNO")->type, VAR_NUMBER);
    EXPECT_EQ(vqlgsv(ctx, "sql.exitcommit"), nullptr);
    EXPECT_EQ(vqlgsv(ctx, "sql.nosuchoption"), nullptr);

    ctx->set.autocommit.mode = 1;
    EXPECT_STREQ(vqlgsv(ctx, "sql.autocommit")->value, "IMMEDIATE");
    v = vqlgsv(ctx, "sql.sql");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VAR_BUFFER);
    // The value is the current SQL buffer itself, not a copy, so the pointers must be equal.
    EXPECT_EQ(reinterpret_cast<BufferValue *>(v->value), ctx->sqlBuffer);
    EXPECT_EQ(ctx->variableCount, kPredefined); /* never in the table */
}

/* The index in each kind of character set: single-byte caseless maps and
** the multibyte caseless comparison of whole characters. */
class VariableIndex : public VariableStore, public ::testing::WithParamInterface<const char *> {
protected:
    // The variable has to be in the environment before the instance is built, and is removed
    // afterwards so that later tests in the same process do not inherit it.
    void beforeInstance() override { setenv("ZENDAL_LANG", GetParam(), 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
    /* What the store found by walking the table before it had an index. */
    SubstitutionVariable *scan(const char *name)
    {
        // Walks the table in creation order and compares names with vqlstc, giving a reference
        // answer that does not depend on the index.
        for (uint32_t i = 0; i < ctx->variableCount; i++)
            if (vqlstc(ctx, ctx->variables[i]->name, name))
                return ctx->variables[i];
        return nullptr;
    }
    bool utf8() const { return std::strstr(GetParam(), "UTF8") != nullptr; }
};

INSTANTIATE_TEST_SUITE_P(Charsets, VariableIndex,
                         ::testing::Values("AMERICAN_AMERICA.ASCII7", "AMERICAN_AMERICA.LATIN1",
                                           "AMERICAN_AMERICA.UTF8"));

TEST_P(VariableIndex, FindsWhatAScanFindsThroughDefinesRedefinesAndRemovals)
{
    /* Enough names to grow the index several times; removals in between
    ** shift the runs of the open table. */
    std::vector<std::string> pool;
    // Gives 200 distinct names: Name_0, v7, x_14, Name_21 and so on. The mixed case makes the
    // lookups depend on caseless matching.
    for (int i = 0; i < 200; i++)
        pool.push_back((i % 3 == 0 ? "Name_" : i % 3 == 1 ? "v" : "x_") + std::to_string(i * 7));
    // The last literal is split before the e because a hexadecimal escape takes in every hex digit
    // that follows it; unsplit, the e would become part of the escape.
    if (utf8())
        for (const char *n : {"\xc3\xa4ra", "\xc3\x84RA2", "\xcf\x82x", "\xcf\x83y", "stra\xc3\x9f" "e"})
            pool.push_back(n);
    std::vector<std::string> queries;
    for (const std::string &n : pool) {
        std::string lower = n, upper = n;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each name is asked for as written, in lower case, in upper case, and with a z added,
        // which matches nothing in the pool. The two loops work byte by byte, so other spellings
        // of the multibyte names are added by hand below.
        queries.insert(queries.end(), {n, lower, upper, n + "z"});
    }
    if (utf8())
        for (const char *q : {"\xc3\x84RA", "\xc3\xa4ra2", "\xce\xa3X", "\xcf\x83x", "\xce\xa3Y", "STRASSE"})
            queries.push_back(q);

    // A model of the table, starting with the predefined names and updated alongside it at each
    // step.
    std::vector<std::string> order = names();
    // A fixed seed repeats the same sequence of operations on every run, so a failure can be
    // reproduced.
    uint32_t x = 12345;
    for (int step = 0; step < 2000; step++) {
        x = x * 1103515245u + 12345u;
        const std::string &name = pool[(x >> 8) % pool.size()];
        // Two bits of x pick the operation: one value in four looks up and removes, the other
        // three store. Other shifts of the same x pick the name and the query.
        if ((x >> 4) % 4 == 0) {
            SubstitutionVariable *v = vqlfve(ctx, name.c_str());
            ASSERT_EQ(v, scan(name.c_str())) << name;
            if (v != nullptr) {
                // The model is updated before vqlfrs, while v->name can still be read.
                for (auto it = order.begin(); it != order.end(); ++it)
                    if (*it == v->name) {
                        order.erase(it);
                        break;
                    }
                vqlfrs(ctx, v);
            }
        } else {
            ASSERT_EQ(store(name.c_str(), name.c_str()), STORE_OK) << name;
            // The count rises only for a new name. A redefinition keeps its old place, so the
            // model must not append it again; the stored spelling is what gets recorded.
            if (order.size() < ctx->variableCount)
                order.push_back(ctx->variables[ctx->variableCount - 1]->name);
        }
        // A removal must take its entry out of the index count too, so the two counts agree after
        // each step.
        ASSERT_EQ(ctx->variableIndexUsed, ctx->variableCount);
        const std::string &query = queries[(x >> 12) % queries.size()];
        EXPECT_EQ(vqlfve(ctx, query.c_str()), scan(query.c_str())) << query;
    }
    EXPECT_EQ(names(), order) << "the table keeps creation order";
    // The loop above sampled one query per step; this pass asks all of them against the final
    // table.
    for (const std::string &query : queries)
        EXPECT_EQ(vqlfve(ctx, query.c_str()), scan(query.c_str())) << query;
    // Each entry must be found under its own name and be the one returned, which also rules out
    // two entries with caselessly equal names.
    for (uint32_t i = 0; i < ctx->variableCount; i++)
        EXPECT_EQ(vqlfve(ctx, ctx->variables[i]->name), ctx->variables[i]);
    if (utf8()) {
        /* Upper-cased when stored, found in any case. */
        ASSERT_EQ(store("\xc3\xa4lt", "1"), STORE_OK);
        ASSERT_NE(vqlgsv(ctx, "\xc3\x84LT"), nullptr);
        EXPECT_STREQ(vqlgsv(ctx, "\xc3\xa4Lt")->name, "\xc3\x84LT");
    }
}

TEST_P(VariableIndex, AnIndexThatCannotGrowLeavesTheStoreAsItWas)
{
    int i = 0;
    // Fills the index up to half its capacity, where the next new name has to enlarge it. With a
    // capacity of 16 this would stop at 8 used, as (8 + 1) * 2 is 18.
    while ((ctx->variableIndexUsed + 1) * 2 <= ctx->variableIndexCapacity)
        ASSERT_EQ(store(("filler" + std::to_string(i++)).c_str(), "x"), STORE_OK);
    const uint32_t count = ctx->variableCount;
    const uint32_t capacity = ctx->variableIndexCapacity;
    // Fails the next allocation, so the store that must grow the index cannot complete.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    EXPECT_EQ(store("one_more", "x"), STORE_NO_MEMORY);
    testsupport::heap().failAt = 0;
    EXPECT_EQ(ctx->variableCount, count);
    EXPECT_EQ(ctx->variableIndexCapacity, capacity);
    EXPECT_EQ(vqlfve(ctx, "one_more"), nullptr);
    // The old index must still serve every filler after the failed growth.
    for (int k = 0; k < i; k++)
        EXPECT_NE(vqlfve(ctx, ("FILLER" + std::to_string(k)).c_str()), nullptr) << k;
    EXPECT_EQ(store("one_more", "x"), STORE_OK);
    // With memory available the same definition succeeds, and the index doubles.
    EXPECT_EQ(ctx->variableIndexCapacity, 2 * capacity);
    EXPECT_EQ(valueOf("one_more"), "x");
}

} // namespace
