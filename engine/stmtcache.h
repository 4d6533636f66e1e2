// The compiled statements of a session: a query or DML text is translated
// once and its translation kept, with the SQLite statements prepared from
// it, for every later statement of the same text, and of the same shape
// where only the literals differ in the places where a literal's value
// cannot change the translation: the plain numbers and strings of an
// INSERT ... VALUES list, which go into their columns through the same
// conversions whatever they hold.  There they become internal binds (after
// the statement's own placeholders), so that a script's INSERTs share one
// translation and one prepared statement.  A literal whose form the
// translation reads (its kind: a whole number SQLite's integers hold, an
// exact number, a non-empty text) is part of the shape; one that would not
// translate (a number out of range, an empty text, a date literal) keeps
// its text in the shape, and so is translated as written.
//
// The cache holds while the catalogue stands (catcache.h): it is emptied
// when either generation moves, and the rights checks a translation made
// are made again, against the session's facts, each time it is reused.
// A refused check translates the text afresh, which gives the error (and
// its offset) a fresh translation gives.
//
// Statements (statement.h) take their translation here and give their
// prepared statement back when they end.  Other callers (the block
// executor) reach the same cache through prepareStatement and
// executeStatement: a statement prepared again from the same text reuses
// the kept form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/classify.h"
#include "engine/diag.h"
#include "engine/lexer.h"
#include "engine/sqlite_util.h"
#include "engine/translate.h"
#include "engine/value.h"

namespace zeng {

struct Session;
enum class SqlRules : uint8_t;

// A rights check a translation made (Catalog::access).
struct AccessCheck {
    std::string schema, object, privilege;
};

// A literal of the text that a compiled form binds: its token and how it is
// written, and so bound (stmtcache.cpp).
struct LiteralBind {
    size_t token;
    char form;
};

struct CompiledForm {
    // The translation of the text it was made from; its literal binds come
    // after the placeholders' slots, in text order.
    Translation tr;
    size_t literalCount = 0;
    // What a text must share with the one it was made from to take it: the
    // options it was translated under, and the text itself with its tokens
    // and its literal binds.  A form with literal binds takes every text of
    // its shape (the same tokens but for those literals' values, whose
    // offsets it tells from these); one without takes that very text.  A
    // stand-in (`shapeRefused`) tells only that its shape's literals could
    // not become binds, so that such a text is not tried by shape again.
    StatementClass cls = StatementClass::query;
    uint16_t commandType = 0;
    bool internal = false;
    size_t nesting = 0;
    std::string text;
    std::vector<Token> toks;
    std::vector<LiteralBind> lits;
    bool shapeRefused = false;
    std::vector<AccessCheck> checks;
    // What the checks last passed under (stmtcache.cpp's checkedUnder).
    int64_t checkedRights = -1, checkedCatalogue = -1;
    bool checkedFixedOnly = false, checkedManage = false;
    std::string checkedUser;
    // Prepared statements of tr.sql not in use, each with the rules it was
    // compiled under (the authorizer's, rules.h).
    struct Idle {
        SqliteStmt stmt;
        SqlRules rules;
    };
    std::vector<Idle> idle;
};

// Kept under the generations of the session's catalogue facts, and
// dropped with them (factsUsable).
struct CompiledCache {
    // By the hash of the shape (of the very text for a text whose shape was
    // refused); each hash holds the few forms that share it.
    std::unordered_map<uint64_t, std::vector<std::shared_ptr<CompiledForm>>> forms;
    size_t count = 0;
    // The tokens and literals of the text being looked up, kept from one
    // statement to the next so that a look-up allocates nothing.
    std::vector<Token> toks;
    std::vector<LiteralBind> lits;
};

// The most forms a session keeps; past it the cache starts again empty.
inline constexpr size_t kMaxCompiledForms = 512;
// The most idle prepared statements a form keeps.
inline constexpr size_t kMaxIdlePrepared = 2;

// The translation of `text` under `o` (whose catalogue records its rights
// checks in `checks`): the kept form's, with its literals in `literals`,
// or a fresh one, kept when it succeeds.  `form` is the kept form (null
// when none is kept).  `formOffsets` is true when the translation's spans
// are still those of the form's own text, another text of its shape: they
// are told in this text's terms only when an error needs them
// (textOffsets).  kError with the translation's error in `d`.
int compiledTranslation(Session& s, std::string_view text, const TranslateOptions& o,
                        std::vector<AccessCheck>& checks, Translation& out, std::vector<Value>& literals,
                        std::shared_ptr<CompiledForm>& form, bool& formOffsets, Diag& d);

// The spans of `tr`, a translation of the form's text, made those of
// `text`, a text of its shape.
void textOffsets(const CompiledForm& form, std::string_view text, Translation& tr);

// A prepared statement of the form's SQL compiled under `rules`, or an
// empty one when none is idle.
SqliteStmt takePrepared(CompiledForm& form, SqlRules rules);
// Gives a prepared statement of the form's SQL back (reset, its bindings
// cleared), or finalizes it when the form keeps enough.
void givePrepared(CompiledForm& form, SqliteStmt stmt, SqlRules rules);

void forgetCompiled(Session& s);

}  // namespace zeng
