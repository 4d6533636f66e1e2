// Statement classification by first words; see classify.h.
#include "engine/classify.h"

#include <string>

namespace zeng {
namespace {

// The call interface's function codes 0..56 and the command types they
// stand for.
constexpr uint16_t kCodeToType[57] = {
    0, 1, 55, 2, 3, 6, 54, 22, 12, 7, 21, 53, 52, 13, 14, 5, 16, 56, 4, 51,
    9, 10, 8, 23, 24, 25, 15, 50, 17, 18, 19, 20, 49, 48, 47, 26, 27, 28, 29, 30,
    31, 11, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
};

// Returns the offset of the first character from i on that is neither blank nor inside a comment,
// or t.size() when nothing else is left. With parens set, opening parentheses are passed over as
// well.
size_t skipSpace(std::string_view t, size_t i, bool parens) {
    while (i < t.size()) {
        char c = t[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (parens && c == '(')) { ++i; continue; }
        // The newline that ends a line comment is left in place; the next round takes it as a
        // blank.
        if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            while (i < t.size() && t[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t e = t.find("*/", i + 2);
            i = e == std::string_view::npos ? t.size() : e + 2;
            continue;
        }
        break;
    }
    return i;
}

// Bytes from 0x80 up count as word characters, which keeps a multi-byte UTF-8 name in one piece.
// The cast is needed because plain char may be signed, and such bytes would then compare as
// negative.
bool wordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Up to six upper-case words after blanks, comments and opening
// parentheses, each read when first asked for: most statements are told
// by their first word or two.
struct Words {
    // Parentheses are skipped only here, before the first word: "(SELECT" gives SELECT with
    // firstOffset 1. Between later words a parenthesis ends the reading.
    explicit Words(std::string_view text) : t(text) {
        i = skipSpace(t, 0, true);
        firstOffset = i;
    }
    // k must be below 6: the loop stops after six words, but w[k] is indexed whatever k is. A word
    // past the end of the text comes back as an empty string, and a returned reference stays good
    // because the array never moves.
    const std::string& word(int k) {
        while (read <= k && read < 6) next();
        return w[k];
    }
    size_t firstOffset = 0;

private:
    void next() {
        // The slot is counted before the test for the end, so the loop in word() still advances
        // once the words have run out, and the slot stays empty.
        std::string& out = w[read++];
        if (ended) return;
        i = skipSpace(t, i, false);
        if (i < t.size() && t[i] == '"') {   // a quoted name counts as a word
            size_t e = t.find('"', i + 1);
            // A lone quote mark stands for the whole quoted name. It equals no keyword, so CREATE
            // "TABLE" is not taken for CREATE TABLE.
            out.assign(1, '"');
            i = e == std::string_view::npos ? t.size() : e + 1;
            return;
        }
        size_t s = i;
        while (i < t.size() && wordChar(t[i])) ++i;
        // Punctuation stops the reading for good, not just for this word: in "BEGIN; COMMIT" word
        // 0 is BEGIN and every later word is empty.
        if (i == s) {
            ended = true;
            return;
        }
        for (size_t j = s; j < i; ++j) {
            char c = t[j];
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
        }
    }
    std::string_view t;
    size_t i = 0;
    int read = 0;
    bool ended = false;
    std::string w[6];
};

// One row of a table searched from the top: the leading word or words that select it, and the
// class and command type it gives.
struct Rule {
    const char* w0;
    const char* w1;     // nullptr: any (the first rule that matches wins)
    StatementClass cls;
    uint16_t type;
};

// CREATE and DROP forms, after OR REPLACE / editionable words are skipped.
constexpr Rule kObjectRules[] = {
    {"CREATE", "TABLE", StatementClass::ddl, 1},
    {"CREATE", "INDEX", StatementClass::ddl, 9},
    {"CREATE", "VIEW", StatementClass::ddl, 21},
    {"CREATE", "SEQUENCE", StatementClass::objectDdl, 13},
    {"CREATE", "SYNONYM", StatementClass::objectDdl, 19},
    {"CREATE", "USER", StatementClass::userAdmin, 51},
    {"CREATE", "ROLE", StatementClass::unsupported, 52},
    {"CREATE", "PROCEDURE", StatementClass::block, 24},
    {"CREATE", "FUNCTION", StatementClass::block, 91},
    {"CREATE", "PACKAGE", StatementClass::block, 94},
    {"CREATE", "TRIGGER", StatementClass::block, 59},
    {"CREATE", "TYPE", StatementClass::block, 77},
    {"CREATE", "LIBRARY", StatementClass::block, 159},
    {"CREATE", "JAVA", StatementClass::block, 160},
    {"CREATE", "DATABASE", StatementClass::unsupported, 34},
    {"CREATE", "TABLESPACE", StatementClass::unsupported, 39},
    {"CREATE", "SCHEMA", StatementClass::unsupported, 56},
    {"DROP", "TABLE", StatementClass::ddl, 12},
    {"DROP", "INDEX", StatementClass::ddl, 10},
    {"DROP", "VIEW", StatementClass::ddl, 22},
    {"DROP", "SEQUENCE", StatementClass::objectDdl, 16},
    {"DROP", "SYNONYM", StatementClass::objectDdl, 20},
    {"DROP", "USER", StatementClass::userAdmin, 53},
    {"DROP", "ROLE", StatementClass::unsupported, 54},
    {"DROP", "PROCEDURE", StatementClass::block, 68},
    {"DROP", "FUNCTION", StatementClass::block, 92},
    {"DROP", "PACKAGE", StatementClass::block, 95},
    {"DROP", "TRIGGER", StatementClass::block, 60},
    {"DROP", "TYPE", StatementClass::block, 78},
    {"ALTER", "TABLE", StatementClass::ddl, 15},
    {"ALTER", "INDEX", StatementClass::unsupported, 11},
    {"ALTER", "SESSION", StatementClass::alterSession, 42},
    {"ALTER", "USER", StatementClass::userAdmin, 43},
    {"ALTER", "SYSTEM", StatementClass::instance, 49},
    {"ALTER", "DATABASE", StatementClass::instance, 35},
    {"ALTER", "PLUGGABLE", StatementClass::instance, 227},
    {"ALTER", "DISKGROUP", StatementClass::unsupported, 117},
    {"ALTER", "SEQUENCE", StatementClass::unsupported, 14},
    {"ALTER", "PROCEDURE", StatementClass::block, 25},
    {"ALTER", "VIEW", StatementClass::unsupported, 88},
    {"SET", "TRANSACTION", StatementClass::transaction, 48},
    {"SET", "ROLE", StatementClass::unsupported, 55},
    {"LOCK", "TABLE", StatementClass::unsupported, 26},
};

// Rows for one verb must go from specific to general, because a nullptr row accepts whatever
// follows. PURGE TABLE gives 200, while PURGE with an unlisted second word falls through to 197;
// with that last row moved up, the others would not be reached.
constexpr Rule kVerbRules[] = {
    {"SELECT", nullptr, StatementClass::query, 3},
    {"WITH", nullptr, StatementClass::query, 3},
    {"INSERT", nullptr, StatementClass::dml, 2},
    {"UPDATE", nullptr, StatementClass::dml, 6},
    {"DELETE", nullptr, StatementClass::dml, 7},
    {"MERGE", nullptr, StatementClass::dml, 189},
    {"COMMIT", nullptr, StatementClass::transaction, 44},
    {"ROLLBACK", nullptr, StatementClass::transaction, 45},
    {"SAVEPOINT", nullptr, StatementClass::transaction, 46},
    {"TRUNCATE", nullptr, StatementClass::ddl, 85},
    {"COMMENT", nullptr, StatementClass::ddl, 29},
    {"GRANT", nullptr, StatementClass::userAdmin, 17},
    {"REVOKE", nullptr, StatementClass::userAdmin, 18},
    {"RENAME", nullptr, StatementClass::unsupported, 28},
    {"ANALYZE", nullptr, StatementClass::unsupported, 62},
    {"AUDIT", nullptr, StatementClass::unsupported, 30},
    {"NOAUDIT", nullptr, StatementClass::unsupported, 31},
    {"EXPLAIN", nullptr, StatementClass::explain, 50},
    // The recycle bin (engine/ddl.cpp); the other forms are named in
    // their error.
    {"PURGE", "RECYCLEBIN", StatementClass::ddl, 197},
    {"PURGE", "DBA_RECYCLEBIN", StatementClass::unsupported, 198},
    {"PURGE", "TABLESPACE", StatementClass::unsupported, 199},
    {"PURGE", "TABLE", StatementClass::ddl, 200},
    {"PURGE", "INDEX", StatementClass::unsupported, 201},
    {"PURGE", nullptr, StatementClass::unsupported, 197},
    {"FLASHBACK", "TABLE", StatementClass::ddl, 205},
    {"FLASHBACK", nullptr, StatementClass::unsupported, 204},
    {"CALL", nullptr, StatementClass::block, 170},
    {"BEGIN", nullptr, StatementClass::block, 47},
    {"DECLARE", nullptr, StatementClass::block, 47},
};

}  // namespace

Classification classify(std::string_view text) {
    Classification c;
    Words w(text);
    c.verbOffset = w.firstOffset;
    // No first word means either that the text is only blanks and comments, or that it starts with
    // something no word can begin with. Parentheses are not skipped in this test, so a text of
    // just "(" is unknown and not empty.
    if (w.word(0).empty()) {
        c.cls = skipSpace(text, 0, false) >= text.size() ? StatementClass::empty : StatementClass::unknown;
        return c;
    }
    for (const auto& r : kVerbRules) {
        // The second word is read only when the first has matched a rule that names one, so a
        // plain SELECT is settled after one word.
        if (w.word(0) == r.w0 && (!r.w1 || w.word(1) == r.w1)) {
            c.cls = r.cls;
            c.commandType = r.type;
            return c;
        }
    }
    // CREATE [OR REPLACE] [EDITIONABLE | NONEDITIONABLE | FORCE | NOFORCE |
    // UNIQUE | BITMAP | GLOBAL TEMPORARY | PUBLIC] object ...
    int k = 1;
    // k is the index of the word that should name the object. It starts at 3 after OR REPLACE and
    // otherwise at 1.
    if (w.word(0) == "CREATE" && w.word(1) == "OR" && w.word(2) == "REPLACE") k = 3;
    std::string object = w.word(k);
    // These words are skipped after any verb, so DROP PUBLIC SYNONYM finds SYNONYM at k = 2 and
    // gives 20. CREATE OR REPLACE FORCE VIEW starts at k = 3, skips FORCE and gives 21 from k = 4.
    // The loop's limit keeps k at 5 or less, the last word held.
    auto skippable = [](const std::string& x) {
        return x == "EDITIONABLE" || x == "NONEDITIONABLE" || x == "FORCE" || x == "NOFORCE" || x == "UNIQUE" ||
               x == "BITMAP" || x == "GLOBAL" || x == "TEMPORARY" || x == "PUBLIC" || x == "PRIVATE";
    };
    while (k < 5 && skippable(object)) object = w.word(++k);
    for (const auto& r : kObjectRules) {
        // Each row of kObjectRules must name a second word: a nullptr there, which kVerbRules
        // allows, would be compared with a std::string as if it were text.
        if (w.word(0) == r.w0 && object == r.w1) {
            c.cls = r.cls;
            c.commandType = r.type;
            // A package or type body has its own command type, told by the word after the object:
            // CREATE PACKAGE BODY turns 94 into 97. With k at 5 there is no further slot to look
            // in, so the type stays as the rule gave it.
            if (c.commandType == 94 && k + 1 < 6 && w.word(k + 1) == "BODY") c.commandType = 97;
            if (c.commandType == 95 && k + 1 < 6 && w.word(k + 1) == "BODY") c.commandType = 98;
            if (c.commandType == 77 && k + 1 < 6 && w.word(k + 1) == "BODY") c.commandType = 81;
            if (c.commandType == 78 && k + 1 < 6 && w.word(k + 1) == "BODY") c.commandType = 83;
            return c;
        }
    }
    c.cls = StatementClass::unknown;
    c.commandType = 0;
    return c;
}

// Searches the map backwards: a query's type 3 stands at index 4 and gives code 4, a block's 47
// gives 34. MERGE's 189 is not in the map and is returned unchanged. The map holds each type from
// 0 to 56 once, so the first match is the only one.
uint16_t functionCode(uint16_t commandType) {
    for (uint16_t code = 0; code < 57; ++code)
        if (kCodeToType[code] == commandType) return code;
    return commandType;
}

// The inverse of functionCode: code 4 gives type 3, and codes from 57 up pass through unchanged.
// The bound also keeps the index inside the table.
uint16_t commandTypeOfCode(uint16_t code) { return code < 57 ? kCodeToType[code] : code; }

}  // namespace zeng
