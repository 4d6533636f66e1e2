// The tokens of a SQL text as the dialect sees them: words, quoted names,
// string literals (also q'[...]' and N'...'), numbers, bind placeholders
// and punctuation, with blanks and comments kept as tokens of their own so
// that a rewritten text keeps its layout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

enum class TokenKind : unsigned char { space, word, quoted, string, number, placeholder, op };

struct Token {
    TokenKind kind;
    size_t pos;
    size_t len;
};

// Splits the text; an unterminated literal or quoted name is an error
// (1756, 1740) with its offset in `d.errorOffset`.
int tokenize(std::string_view text, std::vector<Token>& out, Diag& d);

// The value of a string literal token (quotes removed, doubled quotes
// undone; q'[...]' and N'...' forms included).
std::string stringValue(std::string_view text, const Token& t);

// Upper-case form of a word token's text.
std::string upperWord(std::string_view text, const Token& t);

// The name of a placeholder token (":name" or ":1"): upper case unless
// quoted.
std::string placeholderName(std::string_view text, const Token& t);

}  // namespace zeng
