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
    // Digits and a point that fit the number's precision always read; only
    // a longer text is read to know.
    znum::Number n;
    if (raw.size() > static_cast<size_t>(znum::kMaxDigits) && znum::numFromText(raw, n) != znum::Status::ok)
        return false;
    out = LiteralForm::exact;
    return true;
}

// The hash of a shape, fed piece by piece: eight bytes at a time, each
// word mixed in by a multiply and a shift.
struct ShapeHash {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    void number(uint64_t v) {
        h = (h ^ v) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    void byte(unsigned char c) { number(c); }
    void bytes(std::string_view v) {
        size_t i = 0;
        for (; i + 8 <= v.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, v.data() + i, 8);
            number(w);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, v.data() + i, v.size() - i);
        number(tail ^ (static_cast<uint64_t>(v.size() - i) << 56));
    }
};

void hashOptions(ShapeHash& h, const TranslateOptions& o) {
    h.number(static_cast<uint64_t>(o.cls));
    h.number(o.commandType);
    h.byte(o.internal ? 1 : 0);
    h.number(o.nesting);
}

// One walk over the tokens: the hash of the text's shape (the options and
// the text, but for the literals that become binds only their form, hashed
// by the runs of text between them; the tokens themselves are compared
// when a form is taken, takesForm) and, for an INSERT (`values`), those
// literals in `lits` (cleared first): the items of its VALUES list that
// are a plain literal alone, each of which goes into its column as a
// value, whatever it holds.  Every statement a session runs passes here.
uint64_t scanShape(std::string_view text, const std::vector<Token>& toks, const TranslateOptions& o, bool values,
                   std::vector<LiteralBind>& lits) {
    lits.clear();
    ShapeHash h;
    hashOptions(h, o);
    const size_t count = toks.size();
    auto isOp = [&](size_t i, char c) {
        return toks[i].kind == TokenKind::op && toks[i].len == 1 && text[toks[i].pos] == c;
    };
    auto nextSolid = [&](size_t i) {
        while (i < count && toks[i].kind == TokenKind::space) ++i;
        return i;
    };
    // Where the walk is in the INSERT: before its VALUES word (at `depth`
    // 0), just after it, inside its list (at `inner` depth; `itemStart`
    // when the next solid token opens an item), or past it.
    enum class At { before, afterValues, inList, past } at = values ? At::before : At::past;
    int depth = 0, inner = 0;
    bool itemStart = false;
    size_t run = 0;   // where the text since the last literal starts
    for (size_t i = 0; i < count; ++i) {
        const Token& t = toks[i];
        if (t.kind != TokenKind::space && at != At::past) {
            bool start = itemStart;
            itemStart = false;
            switch (at) {
            case At::before:
                if (isOp(i, '(')) ++depth;
                else if (isOp(i, ')')) --depth;
                else if (depth == 0 && t.kind == TokenKind::word && iequals(text.substr(t.pos, t.len), "VALUES"))
                    at = At::afterValues;
                break;
            case At::afterValues:
                at = isOp(i, '(') ? At::inList : At::past;
                itemStart = at == At::inList;
                break;
            case At::inList: {
                LiteralForm f;
                size_t next = start && inner == 0 ? nextSolid(i + 1) : count;
                if (next < count && (isOp(next, ',') || isOp(next, ')')) && literalForm(text, t, f)) {
                    lits.push_back({i, static_cast<char>(f)});
                    h.bytes(text.substr(run, t.pos - run));
                    h.byte(static_cast<unsigned char>(f));
                    run = t.pos + t.len;
                    continue;
                }
                if (isOp(i, '(')) {
                    ++inner;
                } else if (isOp(i, ')')) {
                    if (inner == 0) at = At::past;
                    else --inner;
                } else if (inner == 0 && isOp(i, ',')) {
                    itemStart = true;
                }
                break;
            }
            case At::past: break;
            }
        }
    }
    h.bytes(text.substr(run));
    return h.h;
}

// The hash of the very text under the options, for a text whose shape was
// refused.
uint64_t textHash(std::string_view text, const TranslateOptions& o) {
    ShapeHash h;
    hashOptions(h, o);
    h.byte('=');
    h.bytes(text);
    return h.h;
}

bool sameOptions(const CompiledForm& f, const TranslateOptions& o) {
    return f.cls == o.cls && f.commandType == o.commandType && f.internal == o.internal && f.nesting == o.nesting;
}

// True when `text` (of tokens `toks`, literals `lits`) takes form `f`: by
// its shape for a form with literal binds or a refused shape, else as the
// very text.
bool takesForm(const CompiledForm& f, std::string_view text, const std::vector<Token>& toks,
               const std::vector<LiteralBind>& lits, const TranslateOptions& o) {
    if (!sameOptions(f, o)) return false;
    if (f.literalCount == 0 && !f.shapeRefused) return text == f.text;
    if (toks.size() != f.toks.size() || lits.size() != f.lits.size()) return false;
    for (size_t j = 0; j < lits.size(); ++j)
        if (lits[j].token != f.lits[j].token || lits[j].form != f.lits[j].form) return false;
    size_t next = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token &a = toks[i], &b = f.toks[i];
        if (a.kind != b.kind) return false;
        if (next < lits.size() && lits[next].token == i) {
            ++next;
            continue;
        }
        if (a.len != b.len || std::memcmp(text.data() + a.pos, f.text.data() + b.pos, a.len) != 0) return false;
    }
    return true;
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
bool bindLiterals(std::string_view text, const std::vector<Token>& toks, const std::vector<LiteralBind>& lits,
                  Translation& tr) {
    if (!tr.placeholders.empty() || !tr.slotNames.empty() || !tr.cursorItems.empty()) return false;
    const auto& spans = tr.spans;
    std::vector<size_t> spanOf(lits.size());
    std::vector<std::string> written(lits.size());
    for (size_t j = 0; j < lits.size(); ++j) {
        const Token& t = toks[lits[j].token];
        LiteralForm form = static_cast<LiteralForm>(lits[j].form);
        written[j] = writtenForm(text.substr(t.pos, t.len), form);
        bool exact = form != LiteralForm::exact;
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
            bool key = static_cast<LiteralForm>(lits[j].form) == LiteralForm::exact;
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

Value literalValue(std::string_view text, const Token& t, char form) {
    Value v;
    LiteralForm f = static_cast<LiteralForm>(form);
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
    auto it = std::upper_bound(f.toks.begin(), f.toks.end(), x, [](size_t v, const Token& t) { return v < t.pos; });
    if (it == f.toks.begin()) return x;
    size_t k = static_cast<size_t>(it - f.toks.begin()) - 1;
    size_t off = x - f.toks[k].pos;
    if (off < f.toks[k].len) return toks[k].pos + std::min(off, toks[k].len);
    return toks[k].pos + toks[k].len + (off - f.toks[k].len);
}

// What the rights checks of a form are answered from (objectNameAccess):
// the generations of the rights and the catalogue, the session's user and
// whether it manages users, and whether the database is open.
bool checkedUnder(const CompiledForm& f, const Session& s) {
    return f.checkedRights == s.rightsGeneration && f.checkedCatalogue == s.catalogueGeneration &&
           f.checkedFixedOnly == s.instance.fixedOnly && f.checkedManage == s.manageUsers() &&
           f.checkedUser == s.user();
}

void noteChecked(CompiledForm& f, const Session& s) {
    f.checkedRights = s.rightsGeneration;
    f.checkedCatalogue = s.catalogueGeneration;
    f.checkedFixedOnly = s.instance.fixedOnly;
    f.checkedManage = s.manageUsers();
    f.checkedUser = s.user();
}

// The form's rights checks, made again against the session's facts unless
// they were last made under what answers them now, which gives the same
// answers.
bool checksHold(Session& s, CompiledForm& f) {
    if (f.checkedRights >= 0 && checkedUnder(f, s)) return true;
    for (const auto& c : f.checks)
        if (objectNameAccess(s, c.schema, c.object, c.privilege.c_str()) != 0) return false;
    noteChecked(f, s);
    return true;
}

}  // namespace

void textOffsets(const CompiledForm& form, std::string_view text, Translation& tr) {
    std::vector<Token> toks;
    Diag ignored;
    if (tokenize(text, toks, ignored) != kOk || toks.size() != form.toks.size()) return;
    for (auto& sp : tr.spans) {
        size_t from = mapOffset(form, toks, sp.in), to = mapOffset(form, toks, sp.in + sp.inLength);
        sp.in = from;
        sp.inLength = to >= from ? to - from : 0;
    }
}

int compiledTranslation(Session& s, std::string_view text, const TranslateOptions& o,
                        std::vector<AccessCheck>& checks, Translation& out, std::vector<Value>& literals,
                        std::shared_ptr<CompiledForm>& form, bool& formOffsets, Diag& d) {
    form.reset();
    literals.clear();
    formOffsets = false;
    CompiledCache& cache = s.compiled;
    // The session's buffers, taken for this look-up (a look-up made while
    // this one runs finds them empty and makes its own) and given back.
    struct Borrowed {
        CompiledCache& cache;
        std::vector<Token> toks;
        std::vector<LiteralBind> lits;
        explicit Borrowed(CompiledCache& c) : cache(c), toks(std::move(c.toks)), lits(std::move(c.lits)) {}
        ~Borrowed() {
            cache.toks = std::move(toks);
            cache.lits = std::move(lits);
        }
    } buf(cache);
    std::vector<Token>& toks = buf.toks;
    std::vector<LiteralBind>& lits = buf.lits;
    Diag ignored;
    bool keep = factsUsable(s) && tokenize(text, toks, ignored) == kOk;
    uint64_t shape = 0;
    auto found = [&](uint64_t hash) -> std::shared_ptr<CompiledForm>* {
        auto it = cache.forms.find(hash);
        if (it == cache.forms.end()) return nullptr;
        for (auto& f : it->second)
            if (takesForm(*f, text, toks, lits, o)) return &f;
        return nullptr;
    };
    if (keep) {
        shape = scanShape(text, toks, o, o.cls == StatementClass::dml && o.commandType == 2, lits);
        std::shared_ptr<CompiledForm>* kept = found(shape);
        if (kept && (*kept)->shapeRefused) kept = found(textHash(text, o));
        if (kept && checksHold(s, **kept)) {
            const CompiledForm& f = **kept;
            out = f.tr;
            if (f.literalCount) {
                formOffsets = text != f.text;
                literals.reserve(lits.size());
                for (const LiteralBind& l : lits) literals.push_back(literalValue(text, toks[l.token], l.form));
            }
            form = *kept;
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
    // The translation has just made them, under what holds now.
    noteChecked(*made, s);
    made->cls = o.cls;
    made->commandType = o.commandType;
    made->internal = o.internal;
    made->nesting = o.nesting;
    made->text.assign(text);
    made->toks = toks;
    if (cache.count + 2 > kMaxCompiledForms) forgetCompiled(s);
    auto keepAt = [&](uint64_t hash, std::shared_ptr<CompiledForm> f) {
        auto& bucket = cache.forms[hash];
        for (auto& old : bucket)
            if (takesForm(*old, f->text, f->toks, f->lits, o)) {
                old = std::move(f);
                return;
            }
        bucket.push_back(std::move(f));
        ++cache.count;
    };
    if (!lits.empty() && bindLiterals(text, toks, lits, made->tr)) {
        made->literalCount = lits.size();
        made->lits = lits;
        out = made->tr;
        for (const LiteralBind& l : lits) literals.push_back(literalValue(text, toks[l.token], l.form));
        keepAt(shape, made);
    } else if (!lits.empty()) {
        // Kept for this very text; its shape is not tried again.
        auto refused = std::make_shared<CompiledForm>();
        refused->cls = o.cls;
        refused->commandType = o.commandType;
        refused->internal = o.internal;
        refused->nesting = o.nesting;
        refused->text = made->text;
        refused->toks = toks;
        refused->lits = lits;
        refused->shapeRefused = true;
        keepAt(shape, std::move(refused));
        keepAt(textHash(text, o), made);
    } else {
        keepAt(shape, made);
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

void forgetCompiled(Session& s) {
    s.compiled.forms.clear();
    s.compiled.count = 0;
}

}  // namespace zeng
