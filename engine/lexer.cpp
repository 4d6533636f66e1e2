// SQL tokenizer of the dialect; see lexer.h.
#include "engine/lexer.h"

#include "engine/codes.h"

namespace zeng {
namespace {

// Bytes from 0x80 up count as letters, so a multi-byte UTF-8 character is not split across tokens.
// The parameter is unsigned because such a byte in a signed char is negative and would fail the
// test.
bool isWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A bracket closes with its partner and another character with itself, so q'!it's!' ends at the
// second exclamation mark.
char closingDelimiter(char open) {
    switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
    }
}

// Scans a '...' literal starting at i (the quote); returns the end or npos.
size_t scanString(std::string_view t, size_t i) {
    ++i;
    while (i < t.size()) {
        if (t[i] == '\'') {
            // A doubled quote is stepped over as a pair; otherwise 'it''s' would end after "it"
            // and the rest would start a second literal.
            if (i + 1 < t.size() && t[i + 1] == '\'') { i += 2; continue; }
            return i + 1;
        }
        ++i;
    }
    return std::string_view::npos;
}

// q'X...X' with X's closing partner; i is at the q.
size_t scanQString(std::string_view t, size_t i) {
    if (i + 2 >= t.size()) return std::string_view::npos;
    char close = closingDelimiter(t[i + 2]);
    // A closing delimiter counts only with a quote right behind it: in q'[a]b]' the first ] is
    // followed by b and stays in the body, and the scan returns 8.
    for (size_t j = i + 3; j + 1 < t.size(); ++j)
        if (t[j] == close && t[j + 1] == '\'') return j + 2;
    return std::string_view::npos;
}

}  // namespace

// Tokens are pushed back to back from offset 0, so on success they cover the text without a gap.
// On an error `out` keeps the tokens read before the bad one. The order of the branches matters:
// q'...' and N'...' must be tried before words, and comments before operators.
int tokenize(std::string_view t, std::vector<Token>& out, Diag& d) {
    out.clear();
    size_t i = 0;
    while (i < t.size()) {
        size_t s = i;
        char c = t[i];
        auto push = [&](TokenKind k, size_t end) {
            out.push_back({k, s, end - s});
            i = end;
        };
        if (isSpace(c)) {
            while (i < t.size() && isSpace(t[i])) ++i;
            push(TokenKind::space, i);
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            // The newline is left for the next blank token; a comment on the last line needs none.
            size_t e = t.find('\n', i);
            push(TokenKind::space, e == std::string_view::npos ? t.size() : e);
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t e = t.find("*/", i + 2);
            if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kCommentNotTerminated); }
            push(TokenKind::space, e + 2);
        } else if ((c == 'q' || c == 'Q') && i + 1 < t.size() && t[i + 1] == '\'') {
            size_t e = scanQString(t, i);
            if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kUnterminatedString); }
            push(TokenKind::string, e);
        } else if ((c == 'n' || c == 'N') && i + 1 < t.size() && t[i + 1] == '\'') {
            size_t e = scanString(t, i + 1);
            if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kUnterminatedString); }
            push(TokenKind::string, e);
        } else if (isWordStart(static_cast<unsigned char>(c))) {
            while (i < t.size() && isWordChar(static_cast<unsigned char>(t[i]))) ++i;
            push(TokenKind::word, i);
        } else if (c == '"') {
            size_t e = t.find('"', i + 1);
            if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kUnterminatedIdentifier); }
            push(TokenKind::quoted, e + 1);
        } else if (c == '\'') {
            size_t e = scanString(t, i);
            if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kUnterminatedString); }
            push(TokenKind::string, e);
        } else if (isDigit(c) || (c == '.' && i + 1 < t.size() && isDigit(t[i + 1]))) {
            while (i < t.size() && isDigit(t[i])) ++i;
            // A dot followed by another dot belongs to the range operator: "1..10" gives 1, .. and
            // 10, while "1.5" stays one number.
            if (i < t.size() && t[i] == '.' && !(i + 1 < t.size() && t[i + 1] == '.')) {
                ++i;
                while (i < t.size() && isDigit(t[i])) ++i;
            }
            if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
                // The exponent is tried with `j` and taken only if a digit follows. "1e-5" is one
                // number; "1else" gives 1 and the word else.
                size_t j = i + 1;
                if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
                if (j < t.size() && isDigit(t[j])) {
                    i = j;
                    while (i < t.size() && isDigit(t[i])) ++i;
                }
            }
            push(TokenKind::number, i);
        } else if (c == ':' && i + 1 < t.size() &&
                   (isWordChar(static_cast<unsigned char>(t[i + 1])) || t[i + 1] == '"')) {
            ++i;
            if (t[i] == '"') {
                size_t e = t.find('"', i + 1);
                if (e == std::string_view::npos) { d.errorOffset = static_cast<int32_t>(s); return raise(d, code::kUnterminatedIdentifier); }
                i = e + 1;
            } else {
                while (i < t.size() && isWordChar(static_cast<unsigned char>(t[i]))) ++i;
            }
            push(TokenKind::placeholder, i);
        } else {
            // Two-character operators first.
            static constexpr const char* kPairs[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", "**", ".."};
            // A character that starts no pair becomes an operator of length 1, whatever it is, so
            // unknown characters are left to the parser to refuse.
            size_t len = 1;
            if (i + 1 < t.size())
                for (const char* p : kPairs)
                    if (t[i] == p[0] && t[i + 1] == p[1]) len = 2;
            push(TokenKind::op, i + len);
        }
    }
    return kOk;
}

std::string stringValue(std::string_view text, const Token& t) {
    std::string_view s = text.substr(t.pos, t.len);
    // Three characters go in front and two behind: q'[ab]' has length 7, so 2 characters remain.
    if (!s.empty() && (s[0] == 'q' || s[0] == 'Q')) return std::string(s.substr(3, s.size() - 5));
    if (!s.empty() && (s[0] == 'n' || s[0] == 'N')) s.remove_prefix(1);
    // Most literals hold no quote of their own: their value is their body.
    if (s.size() >= 2 && s.substr(1, s.size() - 2).find('\'') == std::string_view::npos)
        return std::string(s.substr(1, s.size() - 2));
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        out.push_back(s[i]);
        // In 'it''s' the quote at 3 is copied and the one at 4 skipped, which gives it's. The
        // bound keeps the closing quote from being taken as a partner.
        if (s[i] == '\'' && i + 1 < s.size() - 1 && s[i + 1] == '\'') ++i;
    }
    return out;
}

std::string upperWord(std::string_view text, const Token& t) {
    std::string out(text.substr(t.pos, t.len));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string placeholderName(std::string_view text, const Token& t) {
    std::string_view s = text.substr(t.pos + 1, t.len - 1);
    // A quoted name keeps its case, so :"a" and :a are different names, while :a and :A are the
    // same.
    if (!s.empty() && s.front() == '"') return std::string(s.substr(1, s.size() - 2));
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace zeng
