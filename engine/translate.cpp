// The dialect's text for SQLite, the placeholders of a text and the map of
// offsets back to the user's text; see translate.h.
#include "engine/translate.h"

#include <algorithm>
#include <unordered_map>

#include "engine/codes.h"
#include "engine/hierarchy.h"
#include "engine/lexer.h"
#include "engine/sqlgen.h"

namespace zeng {
namespace {

// The placeholders of a text that the tree does not take (a definition
// or a block): each ":name" with its slot, one slot per distinct name.
void notePlaceholder(std::string_view text, const Token& t, std::unordered_map<std::string, size_t>& slotOf,
                     Translation& out) {
    Placeholder p;
    p.name = placeholderName(text, t);
    p.offset = t.pos;
    auto [it, added] = slotOf.try_emplace(p.name, out.slotNames.size());
    p.duplicate = !added;
    p.slot = it->second;
    if (added) out.slotNames.push_back(p.name);
    out.placeholders.push_back(p);
}

}  // namespace

size_t Translation::originalOffset(size_t outOffset) const {
    if (spans.empty()) return 0;
    auto it = std::upper_bound(spans.begin(), spans.end(), outOffset,
                               [](size_t v, const Span& s) { return v < s.out; });
    if (it == spans.begin()) return spans.front().in;
    --it;
    if (!it->exact) return it->in;
    return it->in + std::min(outOffset - it->out, it->inLength);
}

std::string serverColumnName(std::string_view e) {
    std::string out;
    char quote = 0;
    for (char ch : e) {
        if (quote) {
            if (ch == quote) quote = 0;
            out.push_back(quote == '"' || ch == '"' ? ch : (ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch));
            continue;
        }
        if (ch == '\'' || ch == '"') {
            quote = ch;
            out.push_back(ch);
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
        out.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch);
    }
    if (out.size() > 128) out.resize(128);
    return out;
}

int scanPlaceholders(std::string_view text, Translation& out, Diag& d) {
    out = Translation{};
    std::vector<Token> toks;
    if (tokenize(text, toks, d) != kOk) return kError;
    std::unordered_map<std::string, size_t> slotOf;
    for (const Token& t : toks)
        if (t.kind == TokenKind::placeholder) notePlaceholder(text, t, slotOf, out);
    out.sql.assign(text);
    out.spans.push_back({0, 0, text.size(), true});
    return kOk;
}

int translate(std::string_view text, const TranslateOptions& o, Translation& out, Diag& d) {
    out = Translation{};
    if (o.cls == StatementClass::query || o.cls == StatementClass::dml) {
        // Hierarchical blocks become recursive WITH queries first; every
        // offset then goes back to the user's text.
        HierarchyRewrite hierarchy;
        bool rewritten = false;
        if (o.catalog && mentionsConnectBy(text)) {
            if (rewriteHierarchies(text, *o.catalog, std::string(o.sessionUser), hierarchy, d) != kOk) return kError;
            rewritten = !hierarchy.passes.empty();
        }
        // Queries and DML go through the parse tree.
        Tree tree;
        tree.text = rewritten ? std::string_view(hierarchy.text) : text;
        tree.engineCalls = rewritten;
        int rc = parseStatement(tree, d, o.nesting);
        if (rc == kOk) {
            size_t last = tree.sig.size() - 1;
            if (tree.toks[tree.sig[last]].kind == TokenKind::op && tree.raw(last) == ";") {
                d.errorOffset = static_cast<int32_t>(tree.offset(last));
                rc = raise(d, code::kInvalidCharacter);
            } else {
                rc = generateSql(tree, o, out, d);
            }
        }
        if (rewritten) {
            if (d.errorOffset >= 0)
                d.errorOffset = static_cast<int32_t>(hierarchy.originalOffset(static_cast<size_t>(d.errorOffset)));
            for (auto& span : out.spans) {
                span.in = hierarchy.originalOffset(span.in);
                span.exact = false;
            }
            for (auto& p : out.placeholders) p.offset = hierarchy.originalOffset(p.offset);
        }
        return rc;
    }
    // Definitions are carried out by engine/ddl.cpp from the text itself;
    // here they have only their placeholders (which they refuse).
    if (scanPlaceholders(text, out, d) != kOk) return kError;
    bool blank = true;
    for (char c : text) blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (blank) return raise(d, code::kInvalidStatement);
    out.noOp = o.commandType == 29;   // COMMENT ON: nothing to keep
    return kOk;
}

}  // namespace zeng
