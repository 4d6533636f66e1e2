/*
** The command table: 159 rows and the end row, tested in order, first match
** wins.  Multi-word keywords stand before the shorter keywords that begin
** them ("set constraints" before "set", the Kavel CREATE forms before
** "create"), and "rollbac", which takes "roll" to "rollbac", stands before
** the SQL row "rollback".
**
** Rows 20 to 85 are the CREATE forms of Java sources and stored Kavel units.
** They follow a rule, so they are generated at compile time: each is the
** whole keyword only (minimum = its length) and starts a Kavel block.
*/
#include <cstddef>

#include "driver/vqlcmdtab.h"

namespace {

using namespace CommandFlag;

/* ---- The generated CREATE rows ----------------------------------------- */

constexpr int kJavaRows = 12;
// Three edition words (the first empty) times nine kinds times two heads: 3 * 9 * 2 = 54. A new
// word in one of the lists of makeGeneratedNames changes this product, and the count must follow.
constexpr int kUnitRows = 54;
constexpr int kGeneratedRows = kJavaRows + kUnitRows;
constexpr int kFirstGeneratedRow = 20;
// The longest generated name, "create or replace noneditionable package body", has 45 characters
// and so takes 46 bytes with its NUL.
constexpr std::size_t kNameSize = 48; /* what the keyword matcher looks at, and a NUL */

// Storage behind the keyword pointers of the generated rows. A row keeps only a pointer, so the
// object holding these names must live as long as the table.
struct GeneratedNames {
    char text[kGeneratedRows][kNameSize];
};

// A strlen of its own, because the names are measured during constant evaluation and std::strlen
// is not guaranteed to be usable there.
constexpr std::size_t textLength(const char *s)
{
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

/* Appends the words to the name, one blank between words. */
constexpr void appendWords(char *name, const char *words)
{
    // An empty form or edition adds nothing, not even the blank: "create", "" and "java" give
    // "create java" with a single blank.
    if (words[0] == '\0')
        return;
    std::size_t at = textLength(name);
    // The first words of a name get no blank before them. A name too long for its array would be
    // written out of bounds, which constant evaluation rejects, so the build stops instead of
    // memory being overrun.
    if (at > 0)
        name[at++] = ' ';
    for (std::size_t i = 0; words[i] != '\0'; ++i)
        name[at++] = words[i];
    name[at] = '\0';
}

// The loop nesting fixes the row numbers. Counted from 0, a Java name is 6 * head + form and a
// unit name is 12 + 18 * edition + 2 * kind + head; the table adds 20. "create editionable
// function" is 12 + 18 = 30 here and row 50 in the table.
constexpr GeneratedNames makeGeneratedNames()
{
    // The braces zero every name, so each starts as an empty string; appendWords needs this to
    // find where to append.
    GeneratedNames names{};
    int row = 0;

    /* Java: plain CREATE, then CREATE OR REPLACE; each with the six forms. */
    constexpr const char *javaForms[] = {"",
                                         "noforce",
                                         "and resolve",
                                         "and compile",
                                         "and resolve noforce",
                                         "and compile noforce"};
    for (const char *head : {"create", "create or replace"}) {
        for (const char *form : javaForms) {
            appendWords(names.text[row], head);
            appendWords(names.text[row], form);
            appendWords(names.text[row], "java");
            ++row;
        }
    }

    /* Stored units: edition word, then kind, then CREATE before CREATE OR
    ** REPLACE.  "package body" and "type body" stand before "package" and
    ** "type", which begin them. */
    constexpr const char *editions[] = {"", "editionable", "noneditionable"};
    constexpr const char *kinds[] = {"function", "library",   "assembly", "package body", "package",
                                     "procedure", "trigger", "type body", "type"};
    for (const char *edition : editions) {
        for (const char *kind : kinds) {
            // The head is the innermost loop, so the two heads alternate: "create function" is row
            // 32, "create or replace function" row 33.
            for (const char *head : {"create", "create or replace"}) {
                appendWords(names.text[row], head);
                appendWords(names.text[row], edition);
                appendWords(names.text[row], kind);
                ++row;
            }
        }
    }
    return names;
}

// Has static storage on purpose: the table holds addresses into it, and pointers to a local object
// could not be kept in a constant.
constexpr GeneratedNames kGenerated = makeGeneratedNames();

/* ---- The printed rows -------------------------------------------------- */

/* Rows 0-19 and 86-158 as they stand in the table. */
constexpr CommandEntry kHead[] = {
    {"remark", 3, 0, vqlrem},
    {"column", 3, Substitute, vqlcol},
    {"set constraints", 14, WholeText | SqlStatement, vqlsst},
    {"set role", 8, WholeText | SqlStatement, vqlsst},
    {"set transaction", 15, WholeText | SqlStatement, vqlsst},
    {"set", 3, Substitute, vqlset},
    {"insert", 0, WholeText | SqlStatement, vqlsst},
    {"select", 0, WholeText | SqlStatement, vqlsst},
    {"with", 0, WholeText | SqlStatement, vqlsst},
    {"drop", 0, WholeText | SqlStatement, vqlsst},
    {"show", 3, Substitute, vqlsho},
    {"/*", 2, WholeText | CommentBlock, vqldc2},
    {"/", 0, 0, vqlcru},
    {"spool", 3, Substitute | Restrict2 | Restrict3 | RestrictWeb, vqlcsp},
    {"describe", 4, Substitute, vqldes},
    {"connect", 4, Substitute, vqlcon},
    {"exit", 0, Substitute, vqlexi},
    {"quit", 0, Substitute, vqlexi},
    {"define", 3, Substitute, vqldef},
    {"compute", 4, Substitute, vqlcom},
};

// The dispatcher recognises "run" and "connect", like "/", by comparing the keyword text, and
// looks up "list" for a bare line number, so changing such a keyword here also changes what
// runPiece or unknownCommand does. A row with both WholeText and Substitute, such as "whenever
// sqlerror", hands its handler the substituted text with the keyword still in front.
constexpr CommandEntry kTail[] = {
    {"create", 6, WholeText | GenericCreate | SqlStatement, vqlsst},
    {"start", 3, Substitute | Restrict3, vqlsta},
    {"clear", 2, Substitute, vqlcle},
    {"print", 0, Substitute, vqlpri},
    {"break", 3, Substitute, vqlbrk},
    {"shutdown", 3, Substitute, vqldbdsh},
    {"startup", 0, Substitute, vqldbst},
    {"del", 0, RestrictWeb, vqlcde},
    {"delete", 0, WholeText | SqlStatement, vqlsst},
    {"list", 1, Substitute, vqllis},
    {"begin", 0, WholeText | KavelStarter, vqlkvl},
    {"undefine", 5, Substitute, vqlund},
    {"execute", 4, Substitute, vqlexe},
    {"grant", 0, WholeText | SqlStatement, vqlsst},
    {"accept", 3, Substitute, vqlacc},
    {"update", 0, WholeText | SqlStatement, vqlsst},
    {"merge", 0, WholeText | SqlStatement, vqlsst},
    {"variable", 3, 0, vqlvar},
    {"revoke", 0, WholeText | SqlStatement, vqlsst},
    {"prompt", 3, Substitute, vqlpro},
    {"alter", 0, WholeText | SqlStatement, vqlsst},
    {"commit", 0, WholeText, vqlsst},
    {"ttitle", 3, Substitute, vqltti},
    {"store", 5, Substitute | Restrict2 | Restrict3 | RestrictWeb, vqlesv},
    {"rollbac", 4, RestrictWeb, vql3ro},
    {"rollback", 0, WholeText, vqlsst},
    {"copy", 4, Substitute, vqlcpy},
    {"timing", 4, Substitute, vqltim},
    {"btitle", 3, Substitute, vqlbti},
    {"declare", 0, WholeText | KavelStarter, vqlkvl},
    {"run", 1, 0, vqlcru},
    {"repfooter", 4, Substitute, vqlrtif},
    {"repheader", 4, Substitute, vqlrtih},
    {"analyze", 7, WholeText | SqlStatement, vqlsst},
    {"archive log", 0, Substitute, vqldbal},
    {"attribute", 4, Substitute, vqlatrc},
    {"associate", 0, WholeText | SqlStatement, vqlsst},
    {"audit", 0, WholeText | SqlStatement, vqlsst},
    {"call", 4, WholeText | SqlStatement, vqlsst},
    {"change", 1, RestrictWeb, vqlcch},
    {"comment", 0, WholeText | SqlStatement, vqlsst},
    {"disconnect", 4, Substitute, vqllof},
    {"disassociate", 0, WholeText | SqlStatement, vqlsst},
    {"document", 3, Substitute | DocumentBlock | RestrictWeb, vqldoc},
    {"edit", 2, Substitute | Restrict1 | Restrict2 | Restrict3 | RestrictWeb, vqledt},
    {"expand", 0, WholeText | SqlStatement, vqlsst},
    {"explain", 0, WholeText | SqlStatement, vqlsst},
    {"host", 2, Substitute | Restrict1 | Restrict2 | Restrict3 | RestrictWeb, vqldcl},
    {"get", 0, Substitute | Restrict3 | RestrictWeb, vqlget},
    {"input", 1, RestrictWeb, vqlcin},
    {"lock", 0, WholeText | SqlStatement, vqlsst},
    {"append", 1, SkipOneBlank | RestrictWeb, vqlapp},
    {"noaudit", 0, WholeText | SqlStatement, vqlsst},
    {"password", 5, Substitute | RestrictWeb, vqlpas},
    {"zdldebug", 0, Substitute, vqldbodb},
    {"pause", 3, Substitute, vqlpaw},
    {"recover", 0, Substitute, vqldbre},
    {"rename", 0, WholeText | SqlStatement, vqlsst},
    {"save", 3, Substitute | Restrict2 | Restrict3 | RestrictWeb, vqlcsv},
    {"savepoint", 0, WholeText | SqlStatement, vqlsst},
    {"flashback", 0, WholeText | SqlStatement, vqlsst},
    {"truncate", 8, WholeText | SqlStatement, vqlsst},
    {"validate", 0, WholeText | SqlStatement, vqlsst},
    {"whenever sqlerror", 17, WholeText | Substitute, vqlwhng},
    {"whenever oserror", 16, WholeText | Substitute, vqlwhng},
    {"help", 0, 0, vqlhel},
    {"purge", 0, WholeText | SqlStatement, vqlsst},
    {"newpage", 0, Substitute | RestrictWeb, vqlcpg},
    {"runpanel", 0, Substitute | RestrictWeb, vqliap},
    {"?", 0, 0, vqlhel},
    {"xquery", 0, WholeText | KavelStarter, vqlxqystart},
    {"history", 4, Substitute, vqlhis},
    {"administer key management", 0, WholeText | SqlStatement, vqlsst},
};

constexpr int kHeadRows = sizeof kHead / sizeof kHead[0];
constexpr int kTailRows = sizeof kTail / sizeof kTail[0];
// Ties the literal 20 to the real length of kHead: a row added there moves all generated rows, and
// the numbered checks below must move with it.
static_assert(kHeadRows == kFirstGeneratedRow);
// 20 + 66 + 73 rows and the end row make 160. With too few rows the table would still build, with
// extra empty rows at its end, so the sum is checked here.
static_assert(kHeadRows + kGeneratedRows + kTailRows + 1 == COMMAND_ROWS);

constexpr std::array<CommandEntry, COMMAND_ROWS> makeTable()
{
    std::array<CommandEntry, COMMAND_ROWS> table{};
    int row = 0;
    for (const CommandEntry &entry : kHead)
        table[row++] = entry;
    for (int i = 0; i < kGeneratedRows; ++i) {
        const char *name = kGenerated.text[i];
        // The minimum is the full length, 11 for "create java". WholeText lets vqlkvl receive the
        // line with its CREATE words, which belong to the statement being collected.
        table[row++] = {name, static_cast<uint32_t>(textLength(name)), WholeText | KavelStarter, vqlkvl};
    }
    for (const CommandEntry &entry : kTail)
        table[row++] = entry;
    // A null keyword marks the end; code that walks the table must test it before reading the
    // text.
    table[row] = {nullptr, 0, 0, nullptr};
    return table;
}

/* ---- Compile-time checks of the table's shape -------------------------- */

constexpr bool sameText(const char *a, const char *b)
{
    // Stops at the first difference or at the end of a, so it never reads past the shorter text.
    // "create" against "create java" stops at index 6, where NUL and blank differ, and gives
    // false.
    std::size_t i = 0;
    for (; a[i] != '\0' && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}

constexpr std::array<CommandEntry, COMMAND_ROWS> kTable = makeTable();

// Compares the whole low byte for equality, not for a subset: the "whenever" rows, which add
// Substitute to WholeText, are not counted under WholeText alone.
constexpr int countRows(uint32_t flags)
{
    int n = 0;
    for (const CommandEntry &e : kTable)
        if (e.keyword != nullptr && (e.flags & 0xFF) == flags)
            ++n;
    return n;
}

constexpr bool oneKindBitPerRow()
{
    for (const CommandEntry &e : kTable) {
        uint32_t kind = e.flags & (SqlStatement | KavelStarter | DocumentBlock | CommentBlock);
        // Subtracting one and masking clears the lowest set bit, so a remainder means two kinds at
        // once: 12 & 11 leaves 8, while 4 & 3 leaves 0. A row of no kind gives 0 and passes.
        if ((kind & (kind - 1)) != 0)
            return false;
        // The printed keywords have no fixed array to limit them, so their length is checked here:
        // 47 characters pass, 48 do not. The null test keeps the end row out of textLength.
        if (e.keyword != nullptr && textLength(e.keyword) >= kNameSize)
            return false;
    }
    return true;
}

// These checks pin the edges of each generated group, so a reordered list or loop fails the build
// instead of silently changing which row matches first.
static_assert(sameText(kTable[20].keyword, "create java"));
static_assert(sameText(kTable[31].keyword, "create or replace and compile noforce java"));
static_assert(sameText(kTable[32].keyword, "create function"));
static_assert(sameText(kTable[33].keyword, "create or replace function"));
static_assert(sameText(kTable[34].keyword, "create library"));
static_assert(sameText(kTable[50].keyword, "create editionable function"));
static_assert(sameText(kTable[68].keyword, "create noneditionable function"));
static_assert(sameText(kTable[85].keyword, "create or replace noneditionable type"));
static_assert(sameText(kTable[86].keyword, "create") && sameText(kTable[158].keyword, "administer key management"));
static_assert(kTable[159].keyword == nullptr);
/* 31 SQL rows, the two that skip the substitution pass, 69 block starters;
** the rest are the 57 command rows. */
static_assert(countRows(WholeText | SqlStatement) + countRows(WholeText | GenericCreate | SqlStatement) == 31);
// "commit" and "rollback": they go to vqlsst like the SQL rows but do not carry SqlStatement.
static_assert(countRows(WholeText) == 2);
// The 66 generated rows with "begin", "declare" and "xquery".
static_assert(countRows(WholeText | KavelStarter) == 69);
// Plain arithmetic on the total, 160 - 1 - 31 - 2 - 69; a new command row has to raise both
// COMMAND_ROWS and the 57.
static_assert(COMMAND_ROWS - 1 - 31 - 2 - 69 == 57);
static_assert(oneKindBitPerRow());

} // namespace

// A copy of the checked table, so the checks above hold for it too; its generated keywords still
// point into kGenerated. A constexpr object has internal linkage unless an earlier declaration
// makes it extern.
constexpr std::array<CommandEntry, COMMAND_ROWS> vqlcmdtab = kTable;
