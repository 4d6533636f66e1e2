// DEFINE and UNDEFINE through their handlers: the listing lines of every
// type, one variable, assignment with string operands and its errors, and
// UNDEFINE of several names, undefined names and the buffer being edited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/number/number.h"
#include "support_counting_os.h"
#include "vqlctx.h"
#include "state/vqlvar.h"

namespace {

// run and undefine clear the captured output before calling their handler, so the returned text
// belongs to that one command. The expected argument is the handler's result, 1 unless a test says
// otherwise.
class DefineCommand : public testsupport::InstanceTest {
protected:
    std::string run(const char *text, int expected = 1)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqldef(ctx, text), expected) << text;
        return testsupport::heap().output;
    }
    std::string undefine(const char *text, int expected = 1)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlund(ctx, text), expected) << text;
        return testsupport::heap().output;
    }
    // Stores a NUMBER directly through vqlpsv, since the assignments tested here give CHAR
    // variables. The value goes from integer to number to byte image, and the image's actual size
    // becomes the length.
    void storeNumber(const char *name, int64_t value)
    {
        znum::Number n;
        ASSERT_EQ(znum::numFromInt(value, n), znum::Status::ok);
        uint8_t image[23];
        size_t size = 0;
        ASSERT_EQ(znum::numToImage(n, image, sizeof image, &size), znum::Status::ok);
        // spec.name takes a non-const pointer, so the name is copied into a string that outlives
        // the call.
        std::string work = name;
        VariableSpec spec{};
        spec.name = work.data();
        spec.type = VAR_NUMBER;
        spec.length = static_cast<int16_t>(size);
        spec.capacity = 22;
        ASSERT_EQ(vqlpsv(ctx, &spec, reinterpret_cast<char *>(image)), STORE_OK);
    }
    void SetUp() override
    {
        testsupport::InstanceTest::SetUp();
        ctx->set.tab = 0; /* listing lines as written, without tabs */
    }
};

TEST_F(DefineCommand, AssignmentWithStringOperands)
{
    // Quotes are removed and a doubled quote inside them becomes one, so 'it''s' gives it's. An
    // unquoted value ends at the first blank: a b stores only a. A null line skips the listing
    // check.
    struct Case {
        const char *command;
        const char *line;
    } cases[] = {
        {"x = 'a b'", "DEFINE X               = \"a b\" (CHAR)\n"},
        {"x = 'it''s'", "DEFINE X               = \"it's\" (CHAR)\n"},
        {"x = a b", "DEFINE X               = \"a\" (CHAR)\n"},
        {"  x=\"dq\"", "DEFINE X               = \"dq\" (CHAR)\n"},
        {"a_very_long_variable_name = v", nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.command), "") << c.command;
        if (c.line != nullptr) {
            EXPECT_EQ(run("x"), c.line) << c.command;
        }
    }
    // A name longer than the 15-column name field is neither cut nor padded; the equals sign just
    // moves right.
    EXPECT_EQ(run("A_VERY_LONG_VARIABLE_NAME"), "DEFINE A_VERY_LONG_VARIABLE_NAME = \"v\" (CHAR)\n");
}

TEST_F(DefineCommand, ErrorsAndTheirResults)
{
    EXPECT_NE(run("y 5", 0).find("QU2-0136"), std::string::npos);
    EXPECT_NE(run("y =", 0).find("QU2-0137"), std::string::npos);
    EXPECT_NE(run("y =   ", 0).find("QU2-0137"), std::string::npos);
    std::string bad = run("-", 0);
    EXPECT_NE(bad.find("QU2-0553"), std::string::npos);
    EXPECT_NE(bad.find("\"-\""), std::string::npos);
    // Asking for an undefined name gives a message but still returns 1, unlike the refusals above,
    // which return 0.
    std::string undefinedName = run("Nobody");
    EXPECT_NE(undefinedName.find("QU2-0135"), std::string::npos);
    EXPECT_NE(undefinedName.find("nobody"), std::string::npos);
    // 240 characters is the longest value accepted. One more is refused and stores nothing, so y
    // still doesn't exist at this point.
    std::string longValue = "y = " + std::string(241, 'v');
    run(longValue.c_str(), 0);
    EXPECT_EQ(vqlfve(ctx, "y"), nullptr);
    std::string longest = "y = " + std::string(240, 'v');
    run(longest.c_str());
    EXPECT_EQ(vqlfve(ctx, "y")->length, 240);
}

TEST_F(DefineCommand, ListingShowsEveryVariableInCreationOrder)
{
    run("zeta = 1");
    run("alpha = 2");
    std::string all = run("");
    // _DATE exists before the test defines anything, so it precedes zeta. Zeta before alpha shows
    // the list isn't sorted by name.
    size_t date = all.find("DEFINE _DATE");
    size_t zeta = all.find("DEFINE ZETA");
    size_t alpha = all.find("DEFINE ALPHA");
    ASSERT_NE(date, std::string::npos);
    EXPECT_LT(date, zeta);
    EXPECT_LT(zeta, alpha);

    // Always frees the first entry; the loop ends only because each call lowers variableCount.
    while (ctx->variableCount > 0)
        vqlfrs(ctx, ctx->variables[0]);
    EXPECT_EQ(run(""), "No substitution variables are defined\n"); /* QU2-0134, an informational text */
}

TEST_F(DefineCommand, NumberListingIsAsWideAsNumwidthOrTheNumformat)
{
    storeNumber("n", 42);
    // The number is right-aligned in ten columns after the blank that follows the equals sign.
    EXPECT_EQ(run("n"), "DEFINE N               =         42 (NUMBER)\n");
    std::strcpy(ctx->set.numFormat, "9999.99");
    // The format now sets the width: its seven characters plus one make eight columns, so 42.00
    // gets three blanks of padding.
    EXPECT_EQ(run("n"), "DEFINE N               =    42.00 (NUMBER)\n");
    // The format is emptied first, so that numWidth decides the width again.
    ctx->set.numFormat[0] = '\0';
    ctx->set.numWidth = 100; /* too wide: an empty value text */
    EXPECT_EQ(run("n"), "DEFINE N               =  (NUMBER)\n");
}

TEST_F(DefineCommand, DateBufferAndNullValuesListWithoutTheirBytes)
{
    run("d = x");
    SubstitutionVariable *v = vqlfve(ctx, "D");
    // Only the type changes; the stored byte is still x. The listing must therefore not contain x
    // anywhere.
    v->type = VAR_DATE;
    std::string line = run("d");
    EXPECT_EQ(line.rfind("DEFINE D               = ", 0), 0u) << line;
    EXPECT_NE(line.find("(DATE)"), std::string::npos);
    EXPECT_EQ(line.find("x"), std::string::npos);
    // The null flag outranks the type: the same variable, still typed as a date, now lists as CHAR
    // with its stored text.
    v->nullFlag = 1;
    EXPECT_EQ(run("d"), "DEFINE D               = \"x\" (CHAR)\n");
    v->type = 99; /* unknown type with nullFlag: still CHAR */
    v->nullFlag = 0;
    EXPECT_NE(run("d").find("2650"), std::string::npos);
    v->type = VAR_CHAR;
}

TEST_F(DefineCommand, UndefineRemovesNamesButNotTheBufferBeingEdited)
{
    run("x = 1");
    run("y = 2");
    run("z = 3");
    // An undefined name among the others is passed over without a message and the result stays 1.
    EXPECT_EQ(undefine("x y nobody"), "");
    EXPECT_EQ(vqlfve(ctx, "x"), nullptr);
    EXPECT_EQ(vqlfve(ctx, "y"), nullptr);
    ASSERT_NE(vqlfve(ctx, "z"), nullptr);
    // The name held here protects its variable: UNDEFINE reports it and keeps z, though the
    // handler still returns 1.
    std::strcpy(ctx->currentBufferName, "Z");
    EXPECT_NE(undefine("z").find("QU2-0392"), std::string::npos);
    EXPECT_NE(vqlfve(ctx, "z"), nullptr);
    ctx->currentBufferName[0] = '\0';
    run("a = 1");
    run("b = 2");
    EXPECT_EQ(undefine("a.b"), ""); /* CONCAT ends the first name */
    EXPECT_EQ(vqlfve(ctx, "a"), nullptr);
    EXPECT_EQ(vqlfve(ctx, "b"), nullptr);
    run("c = 3");
    // Names are handled one by one from the left with no rollback: z is already gone when the dash
    // stops the command, and c is never reached.
    undefine("z - c", 0); /* stops at the name it cannot read */
    EXPECT_EQ(vqlfve(ctx, "z"), nullptr);
    EXPECT_NE(vqlfve(ctx, "c"), nullptr);
}

} // namespace
