// A unit's SQL statements compiled once; see kvlsql.h.
//
// A kept statement goes through executeStatement like any other, which
// translates it afresh when the catalogue generation or the rights have
// moved since its translation (statement.h): a table altered, dropped or
// made again by this session or another meets the new translation.
#include "engine/kavel/kvlsql.h"

#include "engine/kavel/kvlcode.h"
#include "engine/session.h"
#include "engine/statement.h"

namespace zeng::kavel {
namespace {

// Texts one statement of a unit keeps compiled at a time.
constexpr size_t kTextsPerStatement = 4;

struct KeptText {
    std::string text;
    std::unique_ptr<Statement> st;
    bool busy = false;        // running: a nested run of the text compiles its own
    uint64_t lastUse = 0;
};

}  // namespace

struct KeptSql {
    std::vector<std::unique_ptr<KeptText>> texts;
    uint64_t clock = 0;
};

void FreeKept::operator()(KeptSql* k) const { delete k; }

// A kept statement lent to an open cursor; its text is busy meanwhile.
struct KeptLoan {
    std::weak_ptr<UnitCode> code;   // the unit's, which may end first
    KeptText* text = nullptr;
    ~KeptLoan() {
        if (code.lock()) text->busy = false;
    }
};

namespace {

int valueOf(void* ctx, size_t slot, uint32_t, Value& out, Diag&) {
    auto* vals = static_cast<std::vector<Value>*>(ctx);
    if (slot >= vals->size()) return kNoData;
    out = (*vals)[slot];
    return kOk;
}

bool keepable(const Statement& st) {
    return st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml;
}

}  // namespace

KeptRun::~KeptRun() {
    if (st) closeCursor(*st);
    if (busy_) *busy_ = false;
}

namespace {

// The kept text for `sql` at `at`, its statement prepared when it has
// none; null when it is running, or when the text is not one to keep,
// `fresh` then holding a statement of its own.
int keptFor(Session& s, const Source& src, size_t at, const std::string& sql, KeptText*& out,
            std::unique_ptr<Statement>& fresh, Diag& d) {
    out = nullptr;
    auto& slot = codeOf(src).statements[at];
    if (!slot) slot.reset(new KeptSql);
    KeptSql& kept = *slot;
    KeptText* k = nullptr;
    for (auto& t : kept.texts)
        if (t->text == sql) k = t.get();
    if (!k) {
        // A new text: a free place, or the one used longest ago that is not running.
        KeptText* oldest = nullptr;
        for (auto& t : kept.texts)
            if (!t->busy && (!oldest || t->lastUse < oldest->lastUse)) oldest = t.get();
        if (kept.texts.size() < kTextsPerStatement) {
            kept.texts.push_back(std::make_unique<KeptText>());
            k = kept.texts.back().get();
        } else {
            k = oldest;
        }
        if (k) {
            k->text = sql;
            k->st.reset();
        }
    }
    if (!k || k->busy) {
        // Its kept statement is running (a call from inside it): one of its own.
        return prepareStatement(s, sql, fresh, d);
    }
    k->lastUse = ++kept.clock;
    if (!k->st) {
        if (prepareStatement(s, sql, k->st, d) != kOk) return kError;
        if (!keepable(*k->st)) {
            fresh = std::move(k->st);
            return kOk;
        }
    }
    out = k;
    return kOk;
}

}  // namespace

int runKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, KeptRun& run,
            Diag& d) {
    BindSource binds{&vals, valueOf, nullptr};
    KeptText* k = nullptr;
    if (keptFor(s, src, at, sql, k, run.own_, d) != kOk) return kError;
    if (!k) {
        run.st = run.own_.get();
        return executeStatement(*run.st, binds, 1, 0, d);
    }
    k->busy = true;
    run.busy_ = &k->busy;
    run.st = k->st.get();
    int rc = executeStatement(*run.st, binds, 1, 0, d);
    // A text that did not compile (a table not there yet) compiles again
    // the next time, as a fresh statement would.
    if (rc == kError && !run.st->compiled) run.own_ = std::move(k->st);
    return rc;
}

int openKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, Cursor& c,
             Diag& d) {
    BindSource binds{&vals, valueOf, nullptr};
    KeptText* k = nullptr;
    c.loan.reset();
    if (keptFor(s, src, at, sql, k, c.st, d) != kOk) return kError;
    if (k) {
        c.st = std::move(k->st);
        k->busy = true;
        c.loan = std::make_shared<KeptLoan>();
        c.loan->code = src.code;
        c.loan->text = k;
    }
    int rc = executeStatement(*c.st, binds, 1, 0, d);
    if (rc == kError && !c.st->compiled) c.loan.reset();   // compiled again the next time
    return rc;
}

void closeKept(Cursor& c) {
    if (c.st && c.loan && c.loan->code.lock() && !c.loan->text->st) {
        closeCursor(*c.st);
        c.loan->text->st = std::move(c.st);
    }
    c.st.reset();
    c.loan.reset();
}

}  // namespace zeng::kavel
