// Versions and QUILLETCOMPATIBILITY: packing in both layouts, the parser's
// refusals (a part too wide for its field is refused, never wrapped), the
// "at least" question across the release-18 layout change and the 12.2.0.2
// rule, and the setting with its range, messages and cached answers.
#include <gtest/gtest.h>

#include <string>

#include "support_counting_os.h"
#include "driver/vqlini.h"
#include "exec/vqlses.h"
#include "foundation/vqlvcu.h"
#include "driver/vqlvsn.h"

namespace {

// Checks versions at three levels: packing five parts into one 32-bit word and back, asking
// whether one version is at least another, and changing the compatibility setting. The setting is
// stored packed in ctx, with the answers for 10 and 9 cached beside it, so a change must refresh
// all three and a refusal must touch none. Mind the return codes: vqlvcux and the "at least"
// functions give 0 for success and 1 for a refused text, while vqlvcupack and vqlvcuset give 1 for
// success and 0 for refusal.
class Versions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The heap records are reset before the instance is built, so the leak check in TearDown
        // covers its construction as well. Output is cleared last, which keeps start-up text out
        // of the message checks.
        testsupport::reset();
        ctx = vqlini(testsupport::makeOs());
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        testsupport::heap().output.clear();
        testsupport::heap().channels.clear();
    }
    void TearDown() override
    {
        // Closing the instance must release everything it allocated, so the list of live blocks
        // has to be empty afterwards.
        vqlcex(ctx, 1);
        EXPECT_TRUE(testsupport::heap().live.empty());
    }
    std::string takeOutput()
    {
        std::string s = testsupport::heap().output;
        testsupport::heap().output.clear();
        testsupport::heap().channels.clear();
        return s;
    }
    uint32_t clientVersion()
    {
        // Asks only for the packed version; the other results are declined with null.
        uint32_t full = 0;
        vqlvsn(ctx, nullptr, nullptr, &full, nullptr);
        return full;
    }
    ClientContext *ctx = nullptr;
};

TEST_F(Versions, TextsPackByTheLayoutOfTheirFirstPart)
{
    // The first part selects the field widths. Below 18 they are 8, 4, 8, 4 and 8 bits, so
    // 17.15.255 packs as 11 F FF 0 00. From 18 on they are 8, 8, 4, 8 and 4, so 18.255.15 packs as
    // 12 FF F 00 0. One trailing period is allowed, and leading zeros do not mean octal.
    const struct { const char *text; uint32_t packed; } cases[] = {
        {"10.2", 0x0A200000},     {"19.3", 0x13030000},     {"18.0.0", 0x12000000}, {"7.3.4", 0x07304000},
        {"10.2.", 0x0A200000},    {"17.15.255", 0x11FFF000}, {"18.255.15", 0x12FFF000}, {"255.0", 0xFF000000},
        {"012.002.000", 0x0C200000}, {"0.0", 0},
    };
    for (const auto &c : cases) {
        // Starts at a value that no case expects, so a result left unwritten shows, even for 0.0.
        uint32_t packed = 1;
        EXPECT_EQ(vqlvcux(ctx, c.text, &packed), 0) << c.text;
        EXPECT_EQ(packed, c.packed) << c.text;
    }
}

TEST_F(Versions, TextsThatAreNotVersionsAreRefused)
{
    // A text needs two or three parts. The last entry holds 2 to the power 32, which would turn
    // into 0 in 32-bit arithmetic and pass as 10.0.
    const char *refused[] = {
        "10", "10..2", "10.2.0.1", ".5", "", "10.x", "+10.2", " 10.2", "10.2 ", "10.2..",
        // Each part must fit its field: no wrapping into the next one.
        "12.16", "17.16.0", "17.0.256", "18.256", "18.0.16", "256.0", "99999999999.0", "10.4294967296",
    };
    for (const char *text : refused) {
        uint32_t packed = 7;
        EXPECT_EQ(vqlvcux(ctx, text, &packed), 1) << text;
        EXPECT_EQ(packed, 0u) << text;
    }
    uint32_t packed = 7;
    EXPECT_EQ(vqlvcux(ctx, nullptr, &packed), 1);
}

TEST_F(Versions, PackingChecksEveryPartAndUnpackingInvertsIt)
{
    // Each refused row exceeds one field by one: 16 in a 4-bit field, or 256 in an 8-bit one.
    const struct { uint32_t parts[5]; bool fits; } cases[] = {
        {{12, 2, 0, 2, 0}, true},    {{17, 15, 255, 15, 255}, true}, {{18, 255, 15, 255, 15}, true},
        {{12, 16, 0, 0, 0}, false},  {{17, 0, 0, 16, 0}, false},     {{18, 0, 16, 0, 0}, false},
        {{19, 0, 0, 0, 16}, false},  {{256, 0, 0, 0, 0}, false},
    };
    for (const auto &c : cases) {
        uint32_t packed = 0;
        ASSERT_EQ(vqlvcupack(c.parts, &packed), c.fits ? 1 : 0) << c.parts[0] << "." << c.parts[1];
        if (!c.fits)
            continue;
        // Two separate unpackers read the same word, and both must follow the layout chosen by the
        // first part.
        uint32_t back[5], viaClient[5];
        vqlvcuunpack(packed, back);
        vqlvsnunpack(packed, viaClient);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(back[i], c.parts[i]);
            EXPECT_EQ(viaClient[i], c.parts[i]);
        }
    }
    EXPECT_EQ(vqlvsnpack(23, 1, 0, 0, 0), 0x17010000u);
}

TEST_F(Versions, AtLeastAcrossTheLayoutChange)
{
    // The decimal form gives each part two digits: 1202000200 is 12.2.0.2.0. Its second part can
    // exceed what the packed field holds: 1750000000 is 17.50, above 17.15.255 yet below 18.0, so
    // it must not be squeezed into 4 bits before comparing.
    const struct { uint32_t decimal; const char *text; int atLeast; } cases[] = {
        // 12.2.0.2 counts as at least every version up to 18.0.0.
        {1202000200, "12.2", 1}, {1202000200, "13.0", 1}, {1202000200, "18.0", 1}, {1202000200, "18.0.0", 1},
        {1202000200, "18.1", 0}, {1202000200, "19.0", 0}, {1202000299, "17.15.255", 1},
        {1201000200, "12.2", 0}, {1201000200, "12.1", 1}, {1201000200, "12.1.0", 1}, {1201000200, "12.1.1", 0},
        {1202000100, "12.2", 1}, {1202000100, "13.0", 0},
        {0, "8.0", 0}, {0, "0.0", 1},
        {1903000000, "18.0", 1}, {1903000000, "19.3", 1}, {1903000000, "19.3.1", 0}, {1903000000, "19.4", 0},
        {1903000000, "17.15.255", 1}, {1800000000, "18.0", 1}, {1800000000, "18.0.1", 0},
        {1715000000, "17.15", 1}, {1715000000, "18.0", 0}, {2301000000, "23.1", 1}, {2301000000, "23.2", 0},
        // Decimal parts too wide for their packed field still compare right.
        {1750000000, "17.15.255", 1}, {1750000000, "18.0", 0}, {1903200000, "19.3.15", 1},
        {1903200000, "19.4", 0}, {1002055000, "10.2.5", 1}, {1002055000, "10.2.6", 0},
    };
    for (const auto &c : cases) {
        int atLeast = 7;
        EXPECT_EQ(vqlvcu(ctx, c.text, c.decimal, &atLeast), 0) << c.decimal << " " << c.text;
        EXPECT_EQ(atLeast, c.atLeast) << c.decimal << " at least " << c.text;
    }
    int atLeast = 7;
    // A text that does not parse is reported by the return code, and the answer is cleared to 0 as
    // well.
    EXPECT_EQ(vqlvcu(ctx, "12.16", 1903000000, &atLeast), 1);
    EXPECT_EQ(atLeast, 0);
}

TEST_F(Versions, DecimalFormOfTheServerVersion)
{
    // A part of 100 does not fit two digits, and 43 would need 4300000000, above the 32-bit
    // maximum of 4294967295; both give 0.
    const uint32_t v12202[5] = {12, 2, 0, 2, 0}, v193[5] = {19, 3, 0, 0, 0}, wide[5] = {12, 100, 0, 0, 0},
                   tooBig[5] = {43, 0, 0, 0, 0};
    EXPECT_EQ(vqlvcudecimal(v12202), 1202000200u);
    EXPECT_EQ(vqlvcudecimal(v193), 1903000000u);
    EXPECT_EQ(vqlvcudecimal(wide), 0u);
    EXPECT_EQ(vqlvcudecimal(tooBig), 0u);

    int atLeast = 7;
    EXPECT_EQ(vqlvcusrv(ctx, "8.0", &atLeast), 0);
    EXPECT_EQ(atLeast, 0) << "no server version known";
    for (int i = 0; i < 5; ++i)
        ctx->session->serverVersionParts[i] = v193[i];
    EXPECT_EQ(vqlvcusrv(ctx, "12.0", &atLeast), 0);
    EXPECT_EQ(atLeast, 1);
    EXPECT_EQ(vqlvcusrv(ctx, "20.0", &atLeast), 0);
    EXPECT_EQ(atLeast, 0);
}

TEST_F(Versions, CompatibilityQuestion)
{
    int atLeast = 7;
    // 10.2 is at least 10.0 and at least itself, but not 10.3.
    ctx->quilletCompatibility = vqlvcupackraw(10, 2, 0, 0, 0);
    EXPECT_EQ(vqlvcus(ctx, "10.0", &atLeast), 0);
    EXPECT_EQ(atLeast, 1);
    EXPECT_EQ(vqlvcus(ctx, "10.2", &atLeast), 0);
    EXPECT_EQ(atLeast, 1);
    EXPECT_EQ(vqlvcus(ctx, "10.3", &atLeast), 0);
    EXPECT_EQ(atLeast, 0);
    // A third part of 150 has no two-digit decimal form; it still compares.
    ctx->quilletCompatibility = vqlvcupackraw(10, 2, 150, 0, 0);
    EXPECT_EQ(vqlvcus(ctx, "10.2.120", &atLeast), 0);
    EXPECT_EQ(atLeast, 1);
    EXPECT_EQ(vqlvcus(ctx, "10.2.151", &atLeast), 0);
    EXPECT_EQ(atLeast, 0);
    // One part alone is no version text here either, so the question is refused.
    EXPECT_EQ(vqlvcus(ctx, "10", &atLeast), 1);
}

TEST_F(Versions, SettingAcceptsTheRangeAndRefreshesTheCache)
{
    // The values go up and down on purpose, so a cached answer left over from the previous row
    // would show.
    const struct { const char *text; uint8_t atLeast10, atLeast9; } cases[] = {
        {"9.2", 0, 1}, {"8.1.7", 0, 0}, {"10.0", 1, 1}, {"7.3.4", 0, 0}, {"9.0", 0, 1}, {"12.2.0", 1, 1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(vqlvcuset(ctx, c.text, VCU_SET_COMMAND), 1) << c.text;
        uint32_t packed = 0;
        ASSERT_EQ(vqlvcux(ctx, c.text, &packed), 0);
        EXPECT_EQ(ctx->quilletCompatibility, packed) << c.text;
        EXPECT_EQ(ctx->compatAtLeast10, c.atLeast10) << c.text;
        EXPECT_EQ(ctx->compatAtLeast9, c.atLeast9) << c.text;
    }
    EXPECT_EQ(takeOutput(), "");

    uint32_t parts[5];
    vqlvcuunpack(clientVersion(), parts);
    // Three parts are the most the parser accepts, so the last two parts of the client version are
    // left out.
    std::string own = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
    EXPECT_EQ(vqlvcuset(ctx, own.c_str(), VCU_OPTION_C), 1) << "the client's own version is the top of the range";
    EXPECT_EQ(ctx->compatAtLeast10, 1);
}

TEST_F(Versions, SettingRefusesWithTheMessageOfItsMode)
{
    // 9.2 makes the two cached answers differ, 0 for 10 and 1 for 9, so a refusal that disturbed
    // either would be noticed.
    ASSERT_EQ(vqlvcuset(ctx, "9.2", VCU_SET_COMMAND), 1);
    const uint32_t before = ctx->quilletCompatibility;

    uint32_t parts[5];
    vqlvcuunpack(clientVersion(), parts);
    std::string own = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
    // Raising the second part by one gives a version just above the top of the range.
    std::string above = std::to_string(parts[0]) + "." + std::to_string(parts[1] + 1);

    // A value out of range gets message 0746 in both modes, with the option named to suit the
    // mode. A malformed text gets 0745 from the command and 0752 from the option.
    const struct { const char *text; int mode; const char *number; bool prefixed; const char *option; } cases[] = {
        {"7.3.3", VCU_SET_COMMAND, "0746", true, "QUILLETCOMPATIBILITY"},
        {"7.3", VCU_SET_COMMAND, "0746", true, "QUILLETCOMPATIBILITY"},
        {above.c_str(), VCU_SET_COMMAND, "0746", true, "QUILLETCOMPATIBILITY"},
        {"7.3", VCU_OPTION_C, "0746", true, "COMPATIBILITY"},
        {"10", VCU_SET_COMMAND, "0745", false, nullptr},
        {"10.x", VCU_SET_COMMAND, "0745", false, nullptr},
        {"10.2.0.1", VCU_SET_COMMAND, "0745", false, nullptr},
        {"12.16", VCU_SET_COMMAND, "0745", false, nullptr},
        {"10", VCU_OPTION_C, "0752", true, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vqlvcuset(ctx, c.text, c.mode), 0) << c.text;
        std::string out = takeOutput();
        // Compares two booleans, so for the 0745 rows it demands that the output does not begin
        // with that prefix.
        EXPECT_EQ(out.rfind(std::string("QU2-") + c.number + ": ", 0) == 0, c.prefixed) << c.text << ": " << out;
        if (c.option != nullptr) {
            EXPECT_NE(out.find(std::string(c.option) + " "), std::string::npos) << out;
            // COMPATIBILITY is also the tail of QUILLETCOMPATIBILITY, so the search above would
            // accept either name. This check tells them apart.
            EXPECT_EQ(out.find("QUILLETCOMPATIBILITY") != std::string::npos,
                      std::string(c.option) == "QUILLETCOMPATIBILITY") << out;
            // The message must state both ends of the range, 7.3.4 and the client's own version.
            EXPECT_NE(out.find("7.3.4"), std::string::npos) << out;
            EXPECT_NE(out.find(own), std::string::npos) << out;
        }
        EXPECT_EQ(ctx->quilletCompatibility, before) << c.text;
        EXPECT_EQ(ctx->compatAtLeast10, 0);
        EXPECT_EQ(ctx->compatAtLeast9, 1);
    }
}

TEST_F(Versions, ConstructionStartsAtTheClientVersion)
{
    // No setting has been made yet, so the value and both cached answers come from construction
    // alone.
    EXPECT_EQ(ctx->quilletCompatibility, clientVersion());
    EXPECT_EQ(ctx->compatAtLeast10, 1);
    EXPECT_EQ(ctx->compatAtLeast9, 1);
    EXPECT_EQ(ctx->lex.withScanState, 0);
    EXPECT_EQ(ctx->lex.withFunctionFound, 0u);
}

} // namespace
