// The session's compiled statements: shapes, literal binds and the kept
// prepared statements; see stmtcache.h.
#include "engine/stmtcache.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/catcache.h"
#include "engine/lexer.h"
#include "engine/session.h"
#include "engine/statement.h"
#include "platform/number/number.h"

namespace zeng {
namespace {

// How a literal that becomes a bind is written by the translation, and so
// what it is bound as.
enum class LiteralForm : char {
    integer = 'i',   // a whole number SQLite's integers hold: as it stands, bound as that integer
    exact = 'n',     // any other number: ZDL_KEY('text'), bound as the text
    text = 's',      // a non-empty plain string: as it stands, bound as its value
};

struct Literal {
    size_t token;
    LiteralForm form;
};

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// The form of a number or string token that may become a bind, or false
// when it keeps its text: numbers only of digits and one point (no
// exponent, no suffix), that the engine reads as they stand; strings in
// plain quotes that are not empty (an empty one is NULL).
bool literalForm(std::string_view text, const Token& t, LiteralForm& out) {
    std::string_view raw = text.substr(t.pos, t.len);
    if (t.kind == TokenKind::string) {
        if (raw.size() < 3 || raw.front() != '\'') return false;
        out = LiteralForm::text;
        return true;
    }
    if (t.kind != TokenKind::number || raw.empty()) return false;
    size_t points = 0, digits = 0;
    for (char c : raw) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else return false;
    }
    if (points > 1 || digits == 0) return false;
    if (points == 0) {
        int64_t v = 0;
        auto r = std::from_chars(raw.data(), raw.data() + raw.size(), v);
        if (r.ec == std::errc() && r.ptr == raw.data() + raw.size()) {
            out = LiteralForm::integer;
            return true;
        }
    }
    znum::Number n;
    if (znum::numFromText(raw, n) != znum::Status::ok) return false;
    out = LiteralForm::exact;
    return true;
}

// The literals of an INSERT's VALUES list that stand alone as an item:
// each goes into its column as a value, whatever it holds.  The tokens are
// walked in place, spaces skipped: every INSERT a session runs passes here.
std::vector<Literal> valuesLiterals(std::string_view text, const std::vector<Token>& toks) {
    std::vector<Literal> out;
    const size_t count = toks.size();
    auto skip = [&](size_t i) {
        while (i < count && toks[i].kind == TokenKind::space) ++i;
        return i;
    };
    auto isOp = [&](size_t i, char c) {
        return i < count && toks[i].kind == TokenKind::op && toks[i].len == 1 && text[toks[i].pos] == c;
    };
    int depth = 0;
    size_t k = skip(0);
    for (; k < count; k = skip(k + 1)) {
        if (isOp(k, '(')) ++depth;
        else if (isOp(k, ')')) --depth;
        else if (depth == 0 && toks[k].kind == TokenKind::word && iequals(text.substr(toks[k].pos, toks[k].len), "VALUES"))
            break;
    }
    if (k >= count) return out;
    size_t open = skip(k + 1);
    if (!isOp(open, '(')) return out;
    for (size_t item = skip(open + 1); item < count;) {
        // One item: from here to the next comma or closing parenthesis of
        // the list; `items` counts its tokens.
        size_t end = item, items = 0;
        int inner = 0;
        while (end < count && !(inner == 0 && (isOp(end, ',') || isOp(end, ')')))) {
            if (isOp(end, '(')) ++inner;
            else if (isOp(end, ')')) --inner;
            ++items;
            end = skip(end + 1);
        }
        if (end >= count) break;
        LiteralForm f;
        if (items == 1 && literalForm(text, toks[item], f)) out.push_back({item, f});
        if (isOp(end, ')')) break;
        item = skip(end + 1);
    }
    return out;
}

// The key of a text under the options: each token's kind and text, but for
// the literals in `binds` only their form.  Built in one pass into `key`
// (cleared first), with the lengths written in place: it is made for every
// statement a session runs.
void shapeKey(std::string_view text, const std::vector<Token>& toks, const TranslateOptions& o,
              const std::vector<Literal>& binds, std::string& key) {
    key.clear();
    key.reserve(text.size() + 3 * toks.size() + 32);
    char number[24];
    auto append = [&](uint64_t v) {
        auto r = std::to_chars(number, number + sizeof number, v);
        key.append(number, static_cast<size_t>(r.ptr - number));
    };
    append(static_cast<uint64_t>(o.cls));
    key.push_back(':');
    append(o.commandType);
    key.push_back(':');
    key.push_back(o.internal ? '1' : '0');
    key.push_back(':');
    append(o.nesting);
    key.push_back(':');
    size_t next = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        key.push_back(static_cast<char>('a' + static_cast<int>(toks[i].kind)));
        if (next < binds.size() && binds[next].token == i) {
            key.push_back(static_cast<char>(binds[next].form));
            ++next;
            continue;
        }
        append(toks[i].len);
        key.push_back(':');
        key.append(text.data() + toks[i].pos, toks[i].len);
    }
}

// What the translation writes for a literal token, which the bind replaces.
std::string writtenForm(std::string_view raw, LiteralForm f) {
    if (f == LiteralForm::exact) return "ZDL_KEY('" + std::string(raw) + "')";
    return std::string(raw);
}

// Rewrites a fresh translation so that the literals become binds ?1, ?2,
// ... (the statement has no placeholders of its own): each literal must
// have been written exactly once, in the form writtenForm gives, at the
// start of a piece of the output.  False (and `tr` as it was) otherwise.
bool bindLiterals(std::string_view text, const std::vector<Token>& toks, const std::vector<Literal>& lits,
                  Translation& tr) {
    if (!tr.placeholders.empty() || !tr.slotNames.empty() || !tr.cursorItems.empty()) return false;
    const auto& spans = tr.spans;
    std::vector<size_t> spanOf(lits.size());
    std::vector<std::string> written(lits.size());
    for (size_t j = 0; j < lits.size(); ++j) {
        const Token& t = toks[lits[j].token];
        written[j] = writtenForm(text.substr(t.pos, t.len), lits[j].form);
        bool exact = lits[j].form != LiteralForm::exact;
        size_t found = 0;
        for (size_t k = 0; k < spans.size(); ++k) {
            if (spans[k].in != t.pos || spans[k].exact != exact) continue;
            size_t end = k + 1 < spans.size() ? spans[k + 1].out : tr.sql.size();
            if (end - spans[k].out < written[j].size() ||
                tr.sql.compare(spans[k].out, written[j].size(), written[j]) != 0)
                continue;
            spanOf[j] = k;
            ++found;
        }
        if (found != 1) return false;
    }
    std::vector<size_t> literalAt(spans.size(), lits.size());
    for (size_t j = 0; j < lits.size(); ++j) {
        if (literalAt[spanOf[j]] != lits.size()) return false;
        literalAt[spanOf[j]] = j;
    }
    std::string sql;
    sql.reserve(tr.sql.size());
    std::vector<Translation::Span> out;
    out.reserve(spans.size());
    sql.append(tr.sql, 0, spans.empty() ? tr.sql.size() : spans.front().out);
    for (size_t k = 0; k < spans.size(); ++k) {
        size_t from = spans[k].out, to = k + 1 < spans.size() ? spans[k + 1].out : tr.sql.size();
        Translation::Span s = spans[k];
        s.out = sql.size();
        size_t j = literalAt[k];
        if (j != lits.size()) {
            bool key = lits[j].form == LiteralForm::exact;
            if (key) sql += "ZDL_KEY(";
            sql.push_back('?');
            sql += std::to_string(j + 1);
            if (key) sql.push_back(')');
            from += written[j].size();
            s.exact = false;
        }
        sql.append(tr.sql, from, to - from);
        out.push_back(s);
    }
    tr.sql = std::move(sql);
    tr.spans = std::move(out);
    return true;
}

Value literalValue(std::string_view text, const Token& t, LiteralForm f) {
    Value v;
    std::string_view raw = text.substr(t.pos, t.len);
    switch (f) {
    case LiteralForm::integer:
        v.type = SQLITE_INTEGER;
        std::from_chars(raw.data(), raw.data() + raw.size(), v.i);
        break;
    case LiteralForm::exact:
        v.type = SQLITE_TEXT;
        v.bytes.assign(raw);
        break;
    case LiteralForm::text:
        v.type = SQLITE_TEXT;
        v.bytes = stringValue(text, t);
        break;
    }
    return v;
}

// An offset of the form's text as the same place in a text of its shape.
size_t mapOffset(const CompiledForm& f, const std::vector<Token>& toks, size_t x) {
    auto it = std::upper_bound(f.tokenPos.begin(), f.tokenPos.end(), x);
    if (it == f.tokenPos.begin()) return x;
    size_t k = static_cast<size_t>(it - f.tokenPos.begin()) - 1;
    size_t off = x - f.tokenPos[k];
    if (off < f.tokenLen[k]) return toks[k].pos + std::min(off, toks[k].len);
    return toks[k].pos + toks[k].len + (off - f.tokenLen[k]);
}

// The form's translation with the offsets of `text`, a text of its shape.
void translationFor(const CompiledForm& f, std::string_view text, const std::vector<Token>& toks, Translation& out) {
    out = f.tr;
    if (text.size() == f.textSize && f.literalCount == 0) return;   // the very text
    for (auto& s : out.spans) {
        size_t from = mapOffset(f, toks, s.in), to = mapOffset(f, toks, s.in + s.inLength);
        s.in = from;
        s.inLength = to >= from ? to - from : 0;
    }
    for (auto& p : out.placeholders) p.offset = mapOffset(f, toks, p.offset);
}

bool checksHold(Session& s, const std::vector<AccessCheck>& checks) {
    for (const auto& c : checks)
        if (objectNameAccess(s, c.schema, c.object, c.privilege.c_str()) != 0) return false;
    return true;
}

}  // namespace

int compiledTranslation(Session& s, std::string_view text, const TranslateOptions& o,
                        std::vector<AccessCheck>& checks, Translation& out, std::vector<Value>& literals,
                        std::shared_ptr<CompiledForm>& form, Diag& d) {
    form.reset();
    literals.clear();
    std::vector<Token> toks;
    Diag ignored;
    bool keep = factsUsable(s) && tokenize(text, toks, ignored) == kOk;
    std::vector<Literal> lits;
    if (keep && o.cls == StatementClass::dml && o.commandType == 2) lits = valuesLiterals(text, toks);
    std::string shape, exact;
    // The key of the very text, made only when the shape's is not kept or
    // not taken.
    auto exactKey = [&]() -> const std::string& {
        if (exact.empty()) {
            if (lits.empty()) exact = shape;
            else shapeKey(text, toks, o, {}, exact);
        }
        return exact;
    };
    if (keep) {
        shapeKey(text, toks, o, lits, shape);
        auto it = s.compiled.forms.find(shape);
        if (it != s.compiled.forms.end() && !it->second) it = s.compiled.forms.find(exactKey());
        if (it != s.compiled.forms.end() && it->second && checksHold(s, it->second->checks)) {
            const CompiledForm& f = *it->second;
            translationFor(f, text, toks, out);
            if (f.literalCount) {
                literals.reserve(lits.size());
                for (const Literal& l : lits) literals.push_back(literalValue(text, toks[l.token], l.form));
            }
            form = it->second;
            return kOk;
        }
    }
    checks.clear();
    int64_t rights = s.facts.rights, catalogue = s.facts.catalogue;
    if (translate(text, o, out, d) != kOk) return kError;
    // Generations that moved while translating (a check that read the
    // rights again) leave nothing to keep.
    if (!keep || !factsUsable(s) || s.facts.rights != rights || s.facts.catalogue != catalogue) return kOk;
    auto made = std::make_shared<CompiledForm>();
    made->tr = out;
    made->checks = checks;
    made->textSize = text.size();
    made->tokenPos.reserve(toks.size());
    made->tokenLen.reserve(toks.size());
    for (const Token& t : toks) {
        made->tokenPos.push_back(t.pos);
        made->tokenLen.push_back(t.len);
    }
    if (s.compiled.forms.size() >= kMaxCompiledForms) forgetCompiled(s);
    if (!lits.empty() && bindLiterals(text, toks, lits, made->tr)) {
        made->literalCount = lits.size();
        out = made->tr;
        for (const Literal& l : lits) literals.push_back(literalValue(text, toks[l.token], l.form));
        s.compiled.forms[shape] = made;
    } else {
        // Kept for this very text; its shape is not tried again.
        if (!lits.empty()) s.compiled.forms[shape] = nullptr;
        s.compiled.forms[exactKey()] = made;
    }
    form = std::move(made);
    return kOk;
}

SqliteStmt takePrepared(CompiledForm& form, SqlRules rules) {
    for (auto it = form.idle.begin(); it != form.idle.end(); ++it) {
        if (it->rules != rules) continue;
        SqliteStmt st = std::move(it->stmt);
        form.idle.erase(it);
        return st;
    }
    return SqliteStmt{};
}

void givePrepared(CompiledForm& form, SqliteStmt stmt, SqlRules rules) {
    if (!stmt.get() || form.idle.size() >= kMaxIdlePrepared) return;
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    form.idle.push_back({std::move(stmt), rules});
}

void forgetCompiled(Session& s) { s.compiled.forms.clear(); }

}  // namespace zeng
