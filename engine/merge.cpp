// MERGE: its pieces, and the statements made of them; see merge.h.
//
// The order of the statements keeps the MERGE's meaning.  Which target
// rows match is settled before anything changes: a target row that two
// source rows match is refused first (ZDL-30926); the update leaves every
// matched row matched, since an ON column cannot be updated (ZDL-38104);
// the insert then takes the source rows that match no target row; and
// DELETE WHERE removes only rows the update took, whose row ids are read
// before it runs (the rows the insert adds are never among them).
#include "engine/merge.h"

#include <cstdint>
#include <set>

#include "engine/codes.h"
#include "engine/lexer.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"

namespace zeng {

// Maps an offset in a built statement back to the MERGE's text. With a piece at out 20, in 50 and
// length 6, offset 23 gives 53. An offset in text the builder added belongs to no piece and gives
// `fallback`.
size_t MergeText::original(size_t offset, size_t fallback) const {
    for (const Piece& p : pieces)
        if (offset >= p.out && offset < p.out + p.len) return p.in + (offset - p.out);
    return fallback;
}

namespace {

// Bounds the length of one DELETE's id list: 1200 ids run as three statements of 500, 500 and 200.
constexpr size_t kIdsPerDelete = 500;

// A half-open range of token indices, not of byte offsets. The default value is empty and stands
// for a clause or alias that was not written.
struct Range {
    size_t b = 0, e = 0;
    bool empty() const { return e <= b; }
};

// A cursor `p` over the tokens without blanks and comments. `expect`, `name` and `group` move `p`
// on success and leave it alone on failure, so a caller can try one after another. The tests that
// take an index answer false or empty past the end, which lets callers look ahead without a bounds
// check.
struct Splitter {
    std::string_view text;
    std::vector<Token> toks;   // the significant ones
    Diag& d;
    size_t p = 0;

    size_t n() const { return toks.size(); }
    // A quoted name gives an empty string here, so "USING" in double quotes is not mistaken for
    // the keyword.
    std::string word(size_t s) const {
        return s < n() && toks[s].kind == TokenKind::word ? upperWord(text, toks[s]) : std::string();
    }
    bool isOp(size_t s, std::string_view op) const {
        return s < n() && toks[s].kind == TokenKind::op && text.substr(toks[s].pos, toks[s].len) == op;
    }
    bool nameTok(size_t s) const {
        return s < n() && (toks[s].kind == TokenKind::word || toks[s].kind == TokenKind::quoted);
    }
    // A name as the catalogue keeps it: upper case unless quoted.
    std::string nameOf(size_t s) const {
        if (toks[s].kind == TokenKind::quoted) return std::string(text.substr(toks[s].pos + 1, toks[s].len - 2));
        return upperWord(text, toks[s]);
    }
    // Past the last token this is the end of the text, where an error about a missing clause then
    // points.
    size_t offset(size_t s) const { return s < n() ? toks[s].pos : text.size(); }
    int fail(size_t s, int32_t c, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(offset(s));
        return detail.empty() ? raise(d, c) : raise(d, c, detail);
    }
    bool expect(const char* w) {
        if (word(p) != w) return false;
        ++p;
        return true;
    }
    // A possibly qualified name at p.
    bool name(Range& r) {
        if (!nameTok(p)) return false;
        r.b = p++;
        while (isOp(p, ".") && nameTok(p + 1)) p += 2;
        r.e = p;
        return true;
    }
    // "( ... )" at p, to its matching ")".
    bool group(Range& r) {
        if (!isOp(p, "(")) return false;
        size_t depth = 0, s = p;
        for (; s < n(); ++s) {
            if (isOp(s, "(")) {
                ++depth;
            } else if (isOp(s, ")") && --depth == 0) {
                // The range includes both parentheses; a caller that wants the content takes b + 1
                // to e - 1.
                r = {p, s + 1};
                p = s + 1;
                return true;
            }
        }
        return false;
    }
    // An alias at p, unless p holds the word `next`.
    void alias(Range& r, const char* next) {
        if (nameTok(p) && word(p) != next) r = {p, p + 1}, ++p;
    }
    // From p to the first of `stops` (or a comma) outside parentheses and CASE ... END.
    Range until(std::initializer_list<const char*> stops, bool commas = false) {
        // The result may be empty, which callers check, and `p` stays on the token that stopped
        // the scan. CASE is counted because its WHEN would otherwise look like the next clause of
        // the MERGE: in "CASE WHEN a THEN 1 END WHEN MATCHED" the scan stops at the second WHEN.
        Range r{p, p};
        size_t parens = 0, cases = 0;
        for (; p < n(); ++p) {
            if (isOp(p, "(")) {
                ++parens;
            } else if (isOp(p, ")")) {
                // This parenthesis was not opened within the range, so it ends it.
                if (parens == 0) break;
                --parens;
            } else if (parens == 0) {
                std::string w = word(p);
                if (w == "CASE") {
                    ++cases;
                } else if (w == "END" && cases) {
                    --cases;
                } else if (cases == 0) {
                    if (commas && isOp(p, ",")) break;
                    bool stop = false;
                    for (const char* s : stops) stop = stop || w == s;
                    if (stop) break;
                }
            }
        }
        r.e = p;
        return r;
    }
};

// Appends literal text and pieces of the MERGE's text to a MergeText.
struct Builder {
    const Splitter& sp;
    MergeText& m;
    Builder& lit(std::string_view s) {
        m.text.append(s);
        return *this;
    }
    Builder& range(Range r) {
        if (r.empty()) return *this;
        // The copy runs from the first token to the end of the last, with the blanks and comments
        // between them. A comment behind the last token is left out, so a "--" there cannot
        // swallow the text appended next.
        size_t a = sp.offset(r.b), z = sp.toks[r.e - 1].pos + sp.toks[r.e - 1].len;
        // The blank keeps two pieces, such as a table and its alias, from running together. It
        // must be added before the piece is recorded, since `out` is the length of the text at
        // that moment.
        if (!m.text.empty() && m.text.back() != ' ' && m.text.back() != '(') m.text.push_back(' ');
        m.pieces.push_back({m.text.size(), a, z - a});
        m.text.append(sp.text.substr(a, z - a));
        return *this;
    }
};

struct Assignment {
    Range column, value;
};

// Bind values of a statement made of the MERGE's pieces: its names are
// the MERGE's, so each takes the value of the MERGE's slot of that name.
struct PieceBinds {
    const BindSource* outer = nullptr;
    // Entry k is the MERGE's slot for slot k of the piece, or SIZE_MAX when the MERGE has no slot
    // of that name.
    std::vector<size_t> slots;
    uint32_t iteration = 0;
};

// The iteration passed in is ignored: a piece runs once per iteration of the MERGE, so the values
// come from the MERGE's own iteration kept in the context.
int pieceBind(void* ctx, size_t slot, uint32_t, Value& out, Diag& d) {
    auto* b = static_cast<PieceBinds*>(ctx);
    if (slot >= b->slots.size() || b->slots[slot] == SIZE_MAX || !b->outer->get) return kNoData;
    return b->outer->get(b->outer->ctx, b->slots[slot], b->iteration, out, d);
}

int failAt(Statement& st, Diag& d, size_t offset) {
    // The statement's offset has 16 bits, so 70000 is reported as 65535, and `d` gets the same
    // clamped value.
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return kError;
}

// Runs one statement made of the MERGE's pieces: a query's first column
// into `rows`, a DML statement's row count added to `count`.  An error
// keeps its place in the MERGE's text.
int runPiece(Statement& merge, const MergeText& m, const BindSource& binds, uint32_t iteration,
             std::vector<int64_t>* rows, uint64_t* count, Diag& d) {
    std::unique_ptr<Statement> sub;
    // Collects the piece's records and offset apart from `d`, because the offset refers to the
    // built text and must be mapped first. The records are passed on only on failure.
    Diag local;
    int rc = prepareStatement(*merge.session, m.text, sub, local);
    if (rc == kOk) {
        sub->internal = true;
        rc = statementPlaceholders(*sub, local);
    }
    if (rc == kOk) {
        PieceBinds pb{&binds, {}, iteration};
        // With MERGE slots A, B, C and a piece that uses C and then A, `slots` becomes 2, 0. If a
        // name occurs more than once in the MERGE, its first slot is used.
        for (const std::string& name : sub->tr.slotNames) {
            size_t at = SIZE_MAX;
            for (size_t k = 0; k < merge.tr.slotNames.size() && at == SIZE_MAX; ++k)
                if (merge.tr.slotNames[k] == name) at = k;
            pb.slots.push_back(at);
        }
        BindSource src{&pb, pieceBind, nullptr};
        rc = executeStatement(*sub, src, 1, 0, local);
        while (rc == kOk && rows) {
            int f = fetchRow(*sub, local);
            if (f == kNoData) break;
            if (f != kOk) {
                rc = kError;
                break;
            }
            Cell cell;
            currentCell(*sub, 0, cell);
            rows->push_back(cell.type == SQLITE_INTEGER ? cell.i : 0);
        }
        // Callers pass no `count` for a DELETE, whose rows were already counted by the update.
        if (rc == kOk && count) *count += sub->rowCount;
    }
    if (rc == kOk) return kOk;
    for (auto& r : local.records) d.records.push_back(std::move(r));
    // Without an offset from the piece, the error is placed at the MERGE's verb.
    size_t at = local.errorOffset >= 0 ? m.original(static_cast<size_t>(local.errorOffset), merge.cls.verbOffset)
                                       : merge.cls.verbOffset;
    return failAt(merge, d, at);
}

// Runs the planned pieces for one iteration. It may return with part of the changes made; the
// savepoint in executeMerge undoes them.
int mergeOnce(Statement& st, const MergePlan& p, const BindSource& binds, uint32_t it, uint64_t& count, Diag& d) {
    if (p.matched) {
        std::vector<int64_t> twice;
        if (runPiece(st, p.unstable, binds, it, &twice, nullptr, d) != kOk) return kError;
        // The query gives a single number, the count of target rows with more than one source
        // match.
        if (!twice.empty() && twice[0] > 0) {
            raise(d, code::kMergeUnstable);
            return failAt(st, d, st.cls.verbOffset);
        }
    }
    std::vector<int64_t> ids;
    // The ids must be read before the update, which may change the columns its own WHERE tests:
    // after SET qty = 20 a row no longer satisfies WHERE qty < 10.
    if (p.deletes && runPiece(st, p.updatedRows, binds, it, &ids, nullptr, d) != kOk) return kError;
    if (p.matched && runPiece(st, p.update, binds, it, nullptr, &count, d) != kOk) return kError;
    if (p.notMatched && runPiece(st, p.insert, binds, it, nullptr, &count, d) != kOk) return kError;
    // Without ids the loop does not run, so no DELETE with an empty list is built.
    for (size_t from = 0; from < ids.size(); from += kIdsPerDelete) {
        MergeText m = p.removeHead;
        for (size_t k = from; k < ids.size() && k < from + kIdsPerDelete; ++k) {
            if (k > from) m.text.push_back(',');
            m.text.append(std::to_string(ids[k]));
        }
        // The tail's pieces count from the tail's start, so they move by the length of head and
        // ids. With 60 characters in front, a piece at 31 lands at 91; without this, errors in
        // DELETE WHERE would be mapped to the wrong place.
        size_t shift = m.text.size();
        m.text += p.removeTail.text;
        for (MergeText::Piece piece : p.removeTail.pieces) {
            piece.out += shift;
            m.pieces.push_back(piece);
        }
        if (runPiece(st, m, binds, it, nullptr, nullptr, d) != kOk) return kError;
    }
    return kOk;
}

int execEngine(Session& s, const char* sql, Diag& d) {
    SqlRulesScope engine(s, SqlRules::engine);
    return execInternal(s.conn.get(), sql, d);
}

}  // namespace

// Works in two passes: the clauses are first cut into token ranges, then the ranges are put
// together into the statements mergeOnce runs. On an error `out` may be partly filled and must not
// be executed.
int planMerge(std::string_view text, MergePlan& out, Diag& d) {
    out = MergePlan{};
    std::vector<Token> all;
    if (tokenize(text, all, d) != kOk) return kError;
    Splitter sp{text, {}, d};
    for (const Token& t : all)
        if (t.kind != TokenKind::space) sp.toks.push_back(t);
    // A reference, so that the steps here and the Splitter's methods move the same cursor.
    size_t& p = sp.p;
    if (sp.n() && sp.isOp(sp.n() - 1, ";")) return sp.fail(sp.n() - 1, code::kInvalidCharacter);
    if (!sp.expect("MERGE")) return sp.fail(0, code::kInvalidStatement);
    Range target, targetAlias, source, sourceAlias, on;
    if (!sp.expect("INTO")) return sp.fail(p, code::kMissingKeyword);
    if (!sp.name(target)) return sp.fail(p, code::kInvalidTableName);
    sp.alias(targetAlias, "USING");
    if (!sp.expect("USING")) return sp.fail(p, code::kMissingKeyword);
    if (!sp.group(source) && !sp.name(source)) return sp.fail(p, code::kInvalidTableName);
    sp.alias(sourceAlias, "ON");
    if (!sp.expect("ON")) return sp.fail(p, code::kMissingKeyword);
    // The range keeps its parentheses, so the condition can be followed by AND in the built
    // statements even when it contains an OR.
    if (!sp.group(on)) return sp.fail(p, code::kMissingLeftParenthesis);

    std::vector<Assignment> sets;
    Range updateWhere, deleteWhere, columns, values, insertWhere;
    // The two WHEN clauses may come in either order, each at most once; `matched` and `notMatched`
    // also serve to detect a repeat.
    while (p < sp.n()) {
        size_t when = p;
        if (!sp.expect("WHEN")) return sp.fail(p, code::kMissingKeyword);
        bool negated = sp.expect("NOT");
        if (!sp.expect("MATCHED") || !sp.expect("THEN")) return sp.fail(p, code::kMissingKeyword);
        if (!negated) {
            if (out.matched) return sp.fail(when, code::kMissingKeyword);
            out.matched = true;
            if (!sp.expect("UPDATE") || !sp.expect("SET")) return sp.fail(p, code::kMissingKeyword);
            for (;;) {
                Assignment a;
                if (!sp.name(a.column)) return sp.fail(p, code::kMissingExpression);
                if (!sp.isOp(p, "=")) return sp.fail(p, code::kMissingEqualSign);
                ++p;
                // A comma ends the value only outside parentheses: in "a = f(1, 2), b = 3" the
                // first value is f(1, 2).
                a.value = sp.until({"WHERE", "DELETE", "WHEN"}, true);
                if (a.value.empty()) return sp.fail(p, code::kMissingExpression);
                sets.push_back(a);
                if (!sp.isOp(p, ",")) break;
                ++p;
            }
            if (sp.expect("WHERE")) {
                updateWhere = sp.until({"DELETE", "WHEN"});
                if (updateWhere.empty()) return sp.fail(p, code::kMissingExpression);
            }
            if (sp.expect("DELETE")) {
                if (!sp.expect("WHERE")) return sp.fail(p, code::kMissingKeyword);
                deleteWhere = sp.until({"WHEN"});
                if (deleteWhere.empty()) return sp.fail(p, code::kMissingExpression);
                out.deletes = true;
            }
        } else {
            if (out.notMatched) return sp.fail(when, code::kMissingKeyword);
            out.notMatched = true;
            if (!sp.expect("INSERT")) return sp.fail(p, code::kMissingKeyword);
            if (sp.isOp(p, "(") && !sp.group(columns)) return sp.fail(p, code::kMissingRightParenthesis);
            if (!sp.expect("VALUES")) return sp.fail(p, code::kMissingKeyword);
            if (!sp.group(values)) return sp.fail(p, code::kMissingLeftParenthesis);
            if (sp.expect("WHERE")) {
                insertWhere = sp.until({"WHEN"});
                if (insertWhere.empty()) return sp.fail(p, code::kMissingExpression);
            }
        }
        // Catches tokens left behind a complete clause, such as a stray closing parenthesis at
        // which `until` stopped.
        if (p < sp.n() && sp.word(p) != "WHEN") return sp.fail(p, code::kNotProperlyEnded);
    }
    if (!out.matched && !out.notMatched) return sp.fail(p, code::kMissingKeyword);

    // The target's columns the ON condition names: qualified by the
    // target's alias (or name), or unqualified.
    std::string targetRef = sp.nameOf(targetAlias.empty() ? target.e - 1 : targetAlias.b);
    std::set<std::string> onColumns;
    for (size_t s = on.b + 1; s + 1 < on.e; ++s) {
        // A name before a parenthesis is a function and one before a dot a qualifier. In t.id, t
        // is skipped here and id is judged on the next rounds by what stands before it.
        if (!sp.nameTok(s) || sp.isOp(s + 1, "(") || sp.isOp(s + 1, ".")) continue;
        if (sp.isOp(s - 1, ".")) {
            // The earliest qualified column is the id in "(t.id", three tokens behind on.b, so s -
            // 3 stays within the condition.
            if (s >= on.b + 3 && sp.nameOf(s - 2) == targetRef && !sp.isOp(s - 3, ".")) onColumns.insert(sp.nameOf(s));
            continue;
        }
        // Words such as AND land in the set too; it is only asked about the columns being SET.
        onColumns.insert(sp.nameOf(s));
    }
    for (const Assignment& a : sets) {
        std::string column = sp.nameOf(a.column.e - 1);
        if (onColumns.count(column))
            return sp.fail(a.column.b, code::kMergeOnColumnUpdated, "\"" + targetRef + "\".\"" + column + "\"");
    }

    auto targetAs = [&](Builder& b) { b.range(target).range(targetAlias); };
    auto sourceAs = [&](Builder& b) { b.range(source).range(sourceAlias); };
    // "(SELECT 1 FROM source WHERE on [AND (extra)])"
    auto matching = [&](Builder& b, Range extra) {
        b.lit(" (SELECT 1 FROM ");
        sourceAs(b);
        b.lit(" WHERE ").range(on);
        // The parentheses keep an OR in the extra condition from loosening the ON condition before
        // it.
        if (!extra.empty()) b.lit(" AND (").range(extra).lit(")");
        b.lit(")");
    };
    if (out.matched) {
        Builder u{sp, out.unstable};
        u.lit("SELECT COUNT(*) FROM ");
        targetAs(u);
        // The inner count is taken per target row: if two source rows match the row with id 1, it
        // is 2 there and the row is counted.
        u.lit(" WHERE (SELECT COUNT(*) FROM ");
        sourceAs(u);
        u.lit(" WHERE ").range(on).lit(") > 1");

        Builder up{sp, out.update};
        up.lit("UPDATE ");
        targetAs(up);
        up.lit(" SET ");
        for (size_t k = 0; k < sets.size(); ++k) {
            if (k) up.lit(", ");
            // SET t.qty = s.q becomes qty = (SELECT s.q FROM ... WHERE on), with the qualifier
            // dropped. The subquery finds at most one source row, because mergeOnce has refused
            // the MERGE otherwise.
            up.range({sets[k].column.e - 1, sets[k].column.e}).lit(" = (SELECT ").range(sets[k].value).lit(" FROM ");
            sourceAs(up);
            up.lit(" WHERE ").range(on).lit(")");
        }
        // Without this condition the target rows with no match would be updated as well, their
        // columns set to NULL by the empty subqueries.
        up.lit(" WHERE EXISTS");
        matching(up, updateWhere);
    }
    if (out.deletes) {
        Builder r{sp, out.updatedRows};
        r.lit("SELECT ZDL$ROWID FROM ");
        targetAs(r);
        r.lit(" WHERE EXISTS");
        // The same condition as the update's, so that the ids are those of the rows it takes; the
        // two must be changed together.
        matching(r, updateWhere);

        // The DELETE is kept in two halves because the ids between them are known only at run
        // time. Its WHERE is evaluated after the update and so sees the new values.
        Builder h{sp, out.removeHead};
        h.lit("DELETE FROM ");
        targetAs(h);
        h.lit(" WHERE ZDL$ROWID IN (");
        Builder t{sp, out.removeTail};
        t.lit(") AND EXISTS");
        matching(t, deleteWhere);
    }
    if (out.notMatched) {
        Builder in{sp, out.insert};
        // The VALUES list loses its parentheses and becomes a select list, while the column list
        // keeps its own: (id) VALUES (s.id) turns into (id) SELECT s.id.
        in.lit("INSERT INTO ").range(target).range(columns).lit(" SELECT ").range({values.b + 1, values.e - 1});
        in.lit(" FROM ");
        sourceAs(in);
        in.lit(" WHERE NOT EXISTS (SELECT 1 FROM ");
        targetAs(in);
        in.lit(" WHERE ").range(on).lit(")");
        if (!insertWhere.empty()) in.lit(" AND (").range(insertWhere).lit(")");
    }
    return kOk;
}

// Each iteration is undone on its own: when one fails, the changes and row counts of those before
// it stay, in the open transaction.
int executeMerge(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d) {
    Session& s = *st.session;
    if (!st.merge) return raise(d, code::kInternal, "MERGE not planned");
    // This has to come before the savepoint: in SQLite a savepoint set outside a transaction opens
    // one, and its release would commit.
    if (beginTransaction(s, d) != kOk) return kError;
    st.executed = true;
    if (iterations == 0) iterations = 1;
    for (uint32_t it = 0; it < iterations; ++it) {
        // One savepoint for the whole MERGE: a failing piece undoes the others.
        if (execEngine(s, "SAVEPOINT ZDL_MERGE", d) != kOk) return kError;
        uint64_t count = 0;
        if (mergeOnce(st, *st.merge, binds, it, count, d) != kOk) {
            Diag ignored;
            // ROLLBACK TO leaves the savepoint in place, so a RELEASE must follow. Errors of both
            // go to `ignored`, and `d` keeps the one that made the MERGE fail.
            execEngine(s, "ROLLBACK TO ZDL_MERGE", ignored);
            execEngine(s, "RELEASE ZDL_MERGE", ignored);
            return kError;
        }
        if (execEngine(s, "RELEASE ZDL_MERGE", d) != kOk) return kError;
        st.rowCount += count;
    }
    if (mode & kExecCommitOnSuccess) return commitTransaction(s, d);
    return kOk;
}

}  // namespace zeng
