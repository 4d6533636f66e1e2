// The value layout of the row printer in a multibyte character set: how much
// of a WRAPPED value goes into one piece of a given room, where a line feed
// ends a piece and what follows a full piece.  The usual value, ASCII as far
// as the room goes, takes a short road; the table holds both roads' cases.
// The row printer's own short road is held against its general one over
// whole reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support_connected.h"
#include "support_counting_os.h"
#include "driver/vqlcmd.h"
#include "exec/vqlstm.h"
#include "foundation/vqlmem.h"
#include "report/vqlqry.h"

namespace {

class ValueLayout : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.UTF8", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
};

TEST_F(ValueLayout, WrappedPiecesInUtf8)
{
    struct Case {
        const char *value;
        uint32_t room;
        uint32_t piece;     /* display columns of the piece (a line feed counts one) */
        uint8_t newline;
    } cases[] = {
        {"abcdef", 4, 4, 0},
        {"abc", 10, 3, 0},
        {"abcdefghijklmnopqrstuvwxyz", 20, 20, 0},   /* past the eight-byte words */
        {"ab\ncd", 10, 3, 1},                        /* a line feed ends the piece */
        {"abcdefghij\nk", 12, 11, 1},                /* found within a word */
        {"abcd\nef", 4, 5, 1},                       /* just after a full piece */
        {"abcd\xcc\x81" "ef", 4, 4, 0},              /* a combining mark after it */
        {"ab\xe4\xb8\xad" "cd", 10, 6, 0},           /* a wide character: two columns */
        {"ab\xe4\xb8\xad" "cd", 3, 2, 0},            /* which does not fit */
        {"caf\xc3\xa9 au lait", 8, 8, 0},
    };
    for (const Case &k : cases) {
        std::string text = k.value;
        SelectColumn c{};
        c.displayType = DISPLAY_TEXT;
        c.displayValue = text.data();
        c.displayLength = static_cast<uint32_t>(text.size());
        uint32_t piece = k.room;
        uint8_t newline = 9;
        vqlpdexsln(ctx, &c, &piece, &newline);
        EXPECT_EQ(piece, k.piece) << k.value << " in " << k.room;
        EXPECT_EQ(newline, k.newline) << k.value << " in " << k.room;
        if (k.newline) {
            EXPECT_EQ(text.find('\n'), std::string::npos) << "the line feed prints as a blank";
        }
    }
}

char terminalMark;

// A line handed over with the bytes written on it counted (the rest is the
// blank fill) prints as the general walk over the whole line prints it:
// printable ASCII, a NUL, a tab, multibyte and wide characters, nothing
// written at all (a RECSEP line of blanks), with TRIMOUT and TAB on and off
// and LINESIZE below and above the buffer; and the line is left as it was
// but for its NULs.
TEST_F(ValueLayout, LineWithItsWrittenBytesPrintsAsTheGeneralOne)
{
    ctx->terminalOutput = &terminalMark;
    ctx->set.termOut = 1;
    ctx->set.pageSize = 0;
    ctx->headingsDue = 0;
    StatementContext statement{};
    const uint32_t size = ctx->lineBufferSize;
    ASSERT_GT(size, 30u);
    const std::string heads[] = {"", "abc", "         1 text 1          x", std::string("a\0b", 3), "x\ty",
                                 "caf\xc3\xa9 au lait", "\xe4\xb8\xad\xe4\xb8\xad wide", "ctl\x01 x"};
    for (const std::string &head : heads)
        for (uint32_t lineSize : {12u, size, size + 9}) {
            for (int setting = 0; setting < 4; ++setting) {
                ctx->set.lineSize = lineSize;
                ctx->set.trimOut = setting & 1;
                ctx->set.tab = (setting >> 1) & 1;
                std::string line(size + 1, ' ');
                line.replace(0, head.size(), head);
                line[size] = '\0';
                std::string copy = line, original = line;
                testsupport::heap().writes.clear();
                vqlqpl(ctx, &statement, copy.data(), 1);
                const std::string general = testsupport::writtenTo(&terminalMark);
                testsupport::heap().writes.clear();
                vqlqplknown(ctx, &statement, line.data(), 1, static_cast<uint32_t>(head.size()));
                EXPECT_EQ(testsupport::writtenTo(&terminalMark), general)
                    << head << ": setting " << setting << " linesize " << lineSize;
                /* The row printer keeps the line for the next row: a NUL
                ** may have become a blank, no other byte changes. */
                std::replace(line.begin(), line.end() - 1, '\0', ' ');
                std::replace(original.begin(), original.end() - 1, '\0', ' ');
                EXPECT_EQ(line, original) << head << ": setting " << setting << " linesize " << lineSize;
                if (head.empty()) {
                    EXPECT_EQ(general.size(), ctx->set.trimOut ? 1u : lineSize + 1) << setting;
                }
            }
        }
}

// The row printer takes a NUMBER in its default display as it stands: the
// value layout gives every such field (digits, '#'s, the NULs of a failed
// display) the whole room it is offered, without a line feed.
TEST_F(ValueLayout, DefaultNumberFieldsFillTheirRoom)
{
    const std::string fields[] = {"        42", "       -.5", "1.2346E+10", "##########", std::string(10, '\0'),
                                  " .142857143", "-17636.57142857142857"};
    for (const std::string &field : fields)
        for (uint32_t room = 1; room <= field.size() + 2; ++room) {
            std::string text = field;
            SelectColumn c{};
            c.displayType = DISPLAY_NUMBER;
            c.flags = COLUMN_DEFAULT_NUMBER;
            c.displayValue = text.data();
            c.displayLength = static_cast<uint32_t>(text.size());
            uint32_t piece = room < c.displayLength ? room : c.displayLength;
            const uint32_t offered = piece;
            uint8_t newline = 9;
            vqlpdexsln(ctx, &c, &piece, &newline);
            EXPECT_EQ(piece, offered) << field << " in " << room;
            EXPECT_EQ(newline, 0) << field << " in " << room;
            EXPECT_EQ(text, field);
        }
}

class ValueLayoutSingleByte : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.ASCII7", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
};

// The row printer's copy of a default NUMBER field puts on the line, and
// leaves as the piece, what the general copy of a value does: at every
// position, also past the end of a short line, and after a line that has
// already moved on.
void expectAsciiCopyAsGeneral(ClientContext *ctx)
{
    const std::string fields[] = {"        42", "1.2346E+10", "##########", std::string(10, '\0'), "-17636.5714"};
    for (const std::string &field : fields)
        for (uint32_t size : {8u, 16u, 40u})
            for (uint32_t position = 0; position <= size + 1; position += 3)
                for (uint32_t already : {0u, 5u}) {
                    std::string text = field;
                    SelectColumn c{};
                    c.displayType = DISPLAY_NUMBER;
                    c.flags = COLUMN_DEFAULT_NUMBER;
                    c.displayValue = text.data();
                    c.displayLength = static_cast<uint32_t>(text.size());
                    std::string generalText(size + 1, 'x'), fastText(size + 1, 'x');
                    ReportLine general{}, fast{};
                    vqlrlnini(&general, generalText.data(), size);
                    vqlrlnini(&fast, fastText.data(), size);
                    vqlrlnput(ctx, &general, 0, "abcde", already, already, nullptr);
                    vqlrlnput(ctx, &fast, 0, "abcde", already, already, nullptr);
                    uint32_t generalPiece = c.displayLength;
                    uint8_t bad = 0;
                    ASSERT_EQ(svqlgdt(ctx->os, nullptr, &c, &general, position, &generalPiece, &bad), 0);
                    const uint32_t fastPiece = vqlrlnascii(ctx, &fast, position, text.data(), c.displayLength);
                    const std::string where = field + " at " + std::to_string(position) + " of " +
                                              std::to_string(size) + " after " + std::to_string(already);
                    EXPECT_EQ(fastPiece, generalPiece) << where;
                    EXPECT_EQ(fastText, generalText) << where;
                    EXPECT_EQ(fast.bytes, general.bytes) << where;
                    EXPECT_EQ(fast.column, general.column) << where;
                }
}

TEST_F(ValueLayout, DefaultNumberCopyIsTheGeneralOneInUtf8)
{
    expectAsciiCopyAsGeneral(ctx);
}

TEST_F(ValueLayoutSingleByte, DefaultNumberCopyIsTheGeneralOne)
{
    expectAsciiCopyAsGeneral(ctx);
}

// A piece vqlpdeplain lets through is one the value layout keeps whole,
// with no line feed, and whose copy is the general one; the cases it must
// leave to the general road are refused.
void expectPlainPiecesAsGeneral(ClientContext *ctx)
{
    struct Case {
        const char *value;
        uint32_t room;
        bool plain;
    } cases[] = {
        {"text 1", 24, true},
        {"value 999", 4, true},
        {"abcdefghijklmnopqrstuvwxyz", 20, true},
        {"abcdefghij", 10, true},
        {"ab\ncd", 10, false},                 /* a line feed inside */
        {"abcd\nef", 4, false},                /* just after the piece */
        {"abcd\xcc\x81" "ef", 4, false},        /* a combining mark after it */
        {"ab\xe4\xb8\xad" "cd", 10, false},     /* a multibyte character inside */
        {"caf\xc3\xa9", 3, false},
    };
    for (const Case &k : cases)
        for (bool word : {false, true}) {
            std::string text = k.value, copy = k.value;
            SelectColumn c{};
            c.displayType = DISPLAY_TEXT;
            c.flags = word ? static_cast<decltype(c.flags)>(COLUMN_WORD_WRAP) : 0;
            c.displayValue = text.data();
            c.displayLength = static_cast<uint32_t>(text.size());
            uint32_t piece = k.room < c.displayLength ? k.room : c.displayLength;
            const bool plain = vqlpdeplain(&c, piece);
            EXPECT_EQ(plain, k.plain && !word) << k.value << " in " << k.room;
            if (!plain)
                continue;
            const uint32_t offered = piece;
            uint8_t newline = 9;
            vqlpdexsln(ctx, &c, &piece, &newline);
            EXPECT_EQ(piece, offered) << k.value;
            EXPECT_EQ(newline, 0) << k.value;
            std::string generalText(41, 'x'), fastText(41, 'x');
            ReportLine general{}, fast{};
            vqlrlnini(&general, generalText.data(), 40);
            vqlrlnini(&fast, fastText.data(), 40);
            uint32_t generalPiece = piece;
            uint8_t bad = 0;
            ASSERT_EQ(svqlgdt(ctx->os, nullptr, &c, &general, 3, &generalPiece, &bad), 0);
            EXPECT_EQ(vqlrlnascii(ctx, &fast, 3, copy.data(), piece), generalPiece) << k.value;
            EXPECT_EQ(fastText, generalText) << k.value;
            EXPECT_EQ(fast.column, general.column) << k.value;
        }
}

TEST_F(ValueLayout, PlainPiecesAreTheGeneralOnesInUtf8)
{
    expectPlainPiecesAsGeneral(ctx);
}

TEST_F(ValueLayoutSingleByte, PlainPiecesAreTheGeneralOnes)
{
    expectPlainPiecesAsGeneral(ctx);
}

// The row printer's short road (ASCII values that fit, nothing for the value
// layout to do) prints what the general road prints.  SECUREDCOL on sends
// every column down the general road (the return codes of these rows are
// all 0), so each report is printed both ways and the two compared.  The
// rows follow one another in one query, so a long value before a short one
// shows any fill the short road fails to blank.
class RowRoads : public testsupport::ConnectedInstanceTest {
protected:
    virtual const char *language() const = 0;
    void beforeInstance() override
    {
        ConnectedInstanceTest::beforeInstance();
        setenv("ZENDAL_LANG", language(), 1);
    }
    void afterInstance() override
    {
        unsetenv("ZENDAL_LANG");
        ConnectedInstanceTest::afterInstance();
    }
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);
    }
    std::string command(const std::string &line)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlcmd(ctx, line.c_str()), 1) << line << ": " << testsupport::heap().output;
        return testsupport::heap().output;
    }
    int sql(const std::string &text, uint32_t kind)
    {
        testsupport::heap().output.clear();
        return vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), kind, nullptr, nullptr);
    }
    void expectBothRoadsAlike()
    {
        const std::string query = "select id, a, b, c, d, e from r order by id";
        ASSERT_NE(sql("create table r (id number, a number, b varchar2(40), c varchar2(40), d number, e clob)",
                      STATEMENT_INTERNAL),
                  0);
        const char *rows[] = {
            "1, 1, 'text 1', 'value 1', 1/7, 'a clob value'",
            "2, 1234567890, 'a longer value than most of these', 'x', -12345.678, null",
            "3, 2, 'short', null, null, 'x'",
            "4, 3, null, 'two' || chr(10) || 'lines', 42, 'one' || chr(10) || 'two'",
            "5, 4, 'caf\xc3\xa9 au lait', '\xe4\xb8\xad\xe4\xb8\xad wide', 7, 'caf\xc3\xa9'",
            "6, 5, 'ends in a blank ', '   leading blanks', 0, null",
            "7, 6, 'abcdefgh', 'abcdefghijklmnopqrstuvwxyz', 99999999999, 'abcdefghijklmnopqrstuvwxyz'",
            "8, 7, 'a', 'b', 1, 'b'",
        };
        for (const char *row : rows)
            ASSERT_NE(sql(std::string("insert into r values (") + row + ")", STATEMENT_INTERNAL), 0);
        const char *settings[] = {
            "",
            "set linesize 30",
            "set linesize 12",
            "set colsep '|'",
            "set colsep ' :: '",
            "set colsep '\xc2\xa6'",
            "set colsep ''",
            "set space 0",
            "set space 4",
            "column b format a6",
            "column b format a6 word_wrapped",
            "column c format a5 truncated",
            "column b format a4 wrapped\ncolumn c format a3",
            "column c noprint",
            "column b null '(none)'\ncolumn d null '-'",
            "column a format 999\ncolumn d format 99.9",
            "set numwidth 4",
            "set recsep each recsepchar '='",
            "set recsep off",
            "column id fold_after",
            "column b fold_before",
            "set tab off\nset trimout off",
            "set long 10 longchunksize 4\ncolumn e format a6",
            "set null '~'",
            "set linesize 30\ncolumn b format a6\nset colsep '|'",
        };
        for (const char *setting : settings) {
            command("clear columns");
            command("set linesize 80 colsep ' ' space 1 recsep wrap recsepchar ' ' numwidth 10 tab on trimout on");
            command("set long 80 longchunksize 80 null ''");
            std::string lines = setting;
            for (size_t at = 0, end; at < lines.size(); at = end + 1) {
                end = lines.find('\n', at);
                if (end == std::string::npos)
                    end = lines.size();
                command(lines.substr(at, end - at));
            }
            ctx->set.securedCol.on = 0;
            const std::string shortRoad = sql(query, STATEMENT_INTERNAL_QUERY) ? testsupport::heap().output : "";
            ctx->set.securedCol.on = 1;
            const std::string generalRoad = sql(query, STATEMENT_INTERNAL_QUERY) ? testsupport::heap().output : "";
            EXPECT_GE(std::count(shortRoad.begin(), shortRoad.end(), '\n'), 10) << setting << ":\n" << shortRoad;
            EXPECT_EQ(shortRoad, generalRoad) << setting;
        }
    }
};

class RowRoadsUtf8 : public RowRoads {
protected:
    const char *language() const override { return "AMERICAN_AMERICA.UTF8"; }
};

class RowRoadsLatin1 : public RowRoads {
protected:
    const char *language() const override { return "AMERICAN_AMERICA.LATIN1"; }
};

TEST_F(RowRoadsUtf8, ShortRoadPrintsAsTheGeneralOne)
{
    expectBothRoadsAlike();
}

TEST_F(RowRoadsLatin1, ShortRoadPrintsAsTheGeneralOne)
{
    expectBothRoadsAlike();
}

} // namespace
