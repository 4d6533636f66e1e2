// The significant tokens of a statement that the engine runs itself, read
// as words (upper case), names, literals and punctuation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/codes.h"
#include "engine/identifier.h"
#include "engine/lexer.h"

namespace zeng {

struct Words {
    std::string_view text;
    std::vector<Token> toks;

    size_t size() const { return toks.size(); }
    std::string word(size_t i) const {
        if (i >= toks.size() || toks[i].kind != TokenKind::word) return {};
        return upperWord(text, toks[i]);
    }
    bool isOp(size_t i, std::string_view op) const {
        return i < toks.size() && toks[i].kind == TokenKind::op && text.substr(toks[i].pos, toks[i].len) == op;
    }
    std::string raw(size_t i) const { return i < toks.size() ? std::string(text.substr(toks[i].pos, toks[i].len)) : ""; }
    size_t offset(size_t i) const { return i < toks.size() ? toks[i].pos : text.size(); }

    // A name part at i: a word (folded) or a quoted name, as stored.
    bool nameAt(size_t i, std::string& out) const {
        if (i >= toks.size()) return false;
        if (toks[i].kind != TokenKind::word && toks[i].kind != TokenKind::quoted) return false;
        return normaliseUserName(raw(i), out);
    }
    // [schema.]name from i; `i` moves past it.  `schema` is empty when
    // not given.
    bool objectAt(size_t& i, std::string& schema, std::string& name) const {
        schema.clear();
        if (!nameAt(i, name)) return false;
        if (isOp(i + 1, ".")) {
            schema = name;
            if (!nameAt(i + 2, name)) return false;
            i += 3;
        } else {
            i += 1;
        }
        return true;
    }
};

inline int splitWords(std::string_view text, Words& w, Diag& d) {
    w.text = text;
    std::vector<Token> all;
    if (tokenize(text, all, d) != kOk) return kError;
    for (const auto& t : all)
        if (t.kind != TokenKind::space) w.toks.push_back(t);
    if (!w.toks.empty() && w.isOp(w.toks.size() - 1, ";")) {
        d.errorOffset = static_cast<int32_t>(w.toks.back().pos);
        return raise(d, code::kInvalidCharacter);
    }
    return kOk;
}

}  // namespace zeng
