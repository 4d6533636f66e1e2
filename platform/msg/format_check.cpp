// The printf conversions of a message text, and whether a text may be used
// as a format with the arguments its callers pass.  The message compiler
// refuses a file whose texts fail this check, so a message text can never
// read an argument of the wrong type, read past the arguments or write
// through %n.
#include <string>
#include <vector>

#include "platform/msg/msg.h"

namespace zmsg {
namespace {

// Reduces a printf text to one letter for each argument it consumes and compares that with what
// callers pass. The scan in parse appends conversions in the order printf fetches arguments, with
// a '*' ahead of the value it belongs to, so index i in the list is argument i + 1. One entry
// point returns the letters, the other checks them against a given signature. Both stop at the
// first problem and report its reason with an offset.
struct Conversion {
  char type;            // signature letter
  std::size_t offset;   // of the '%' that introduced it
  bool starArg;         // a '*' width or precision rather than the value
};

const char *typeName(char t) {
  switch (t) {
    case 'd': return "an int";
    case 'l': return "a long";
    case 'q': return "a long long";
    case 'z': return "a size_t";
    case 'f': return "a double";
    case 's': return "a text";
    default: return "an unknown type";
  }
}

// Returns false in each case, so a check can end with return fail(...). A null err drops the
// details.
bool fail(FormatError *err, std::size_t offset, std::string reason) {
  if (err) {
    err->offset = offset;
    err->reason = std::move(reason);
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool parse(std::string_view t, std::vector<Conversion> &out, FormatError *err) {
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '%') {
      ++i;
      continue;
    }
    // Keeps the place of the '%' for error reports while i moves on.
    const std::size_t at = i++;
    // "%%" prints a percent sign and takes no argument, so nothing is appended.
    if (i < t.size() && t[i] == '%') {
      ++i;
      continue;
    }
    // A run of digits followed by '$' is a positional argument.
    std::size_t k = i;
    while (k < t.size() && isDigit(t[k])) ++k;
    // The digits are only looked at ahead through k: "%1$s" is refused here, while in "%10d" i has
    // not moved and the 10 is read as a width.
    if (k > i && k < t.size() && t[k] == '$') return fail(err, at, "positional arguments (n$) are not allowed");
    while (i < t.size() && (t[i] == '-' || t[i] == '+' || t[i] == ' ' || t[i] == '#' || t[i] == '0')) ++i;
    if (i < t.size() && t[i] == '*') {
      // A '*' fetches an int of its own before the value, so "%*.*f" gives the letters ddf.
      out.push_back({'d', at, true});
      ++i;
    } else {
      while (i < t.size() && isDigit(t[i])) ++i;
    }
    if (i < t.size() && t[i] == '.') {
      ++i;
      if (i < t.size() && t[i] == '*') {
        out.push_back({'d', at, true});
        ++i;
      } else {
        while (i < t.size() && isDigit(t[i])) ++i;
      }
    }
    std::string_view len;
    // The two-letter modifiers are tried first; otherwise "%lld" would be read as l followed by an
    // unknown conversion 'l'.
    if (t.substr(i, 2) == "hh" || t.substr(i, 2) == "ll") {
      len = t.substr(i, 2);
      i += 2;
    } else if (i < t.size() && (t[i] == 'h' || t[i] == 'l' || t[i] == 'z')) {
      len = t.substr(i, 1);
      ++i;
    } else if (i < t.size() && (t[i] == 'j' || t[i] == 't' || t[i] == 'L' || t[i] == 'q')) {
      return fail(err, at, std::string("length modifier '") + t[i] + "' is not allowed");
    }
    // Catches a text such as "100%", where nothing follows the sign.
    if (i >= t.size()) return fail(err, at, "the text ends inside a conversion");
    const char c = t[i++];
    char type = 0;
    switch (c) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        // Arguments narrower than int are promoted when passed to printf, so h and hh also count
        // as d. Signed and unsigned forms share a letter, and only z is left for the last branch.
        if (len.empty() || len == "h" || len == "hh") type = 'd';
        else if (len == "l") type = 'l';
        else if (len == "ll") type = 'q';
        else type = 'z';
        break;
      case 'c':
        if (!len.empty()) return fail(err, at, "wide characters (%lc) are not allowed");
        // A char is passed as an int too.
        type = 'd';
        break;
      case 's':
        if (!len.empty()) return fail(err, at, "wide texts (%ls) are not allowed");
        type = 's';
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        // The l modifier has no effect on a double, so "%lf" and "%f" give the same letter.
        if (!len.empty() && len != "l") return fail(err, at, "this length modifier does not apply to a double");
        type = 'f';
        break;
      case 'n':
        return fail(err, at, "%n writes through an argument and is not allowed");
      case 'p':
        return fail(err, at, "%p prints an address and is not allowed");
      default:
        return fail(err, at, std::string("unknown conversion '%") + c + "'");
    }
    out.push_back({type, at, false});
  }
  return true;
}

bool validSignature(std::string_view sig) {
  for (char c : sig)
    if (c != 'd' && c != 'l' && c != 'q' && c != 'z' && c != 'f' && c != 's') return false;
  return true;
}

}  // namespace

bool msgFormatSignature(std::string_view text, std::string &signature, FormatError *err) {
  std::vector<Conversion> conv;
  // Cleared before the scan, so a failure leaves it empty; text must not be a view of this same
  // string.
  signature.clear();
  if (!parse(text, conv, err)) return false;
  for (const Conversion &c : conv) signature += c.type;
  return true;
}

bool msgFormatFits(std::string_view text, std::string_view callerSig, FormatError *err) {
  // A lone "-" stands for callers that pass no arguments.
  if (callerSig == "-") callerSig = {};
  // The fault lies in the signature rather than the text, so the offset is 0.
  if (!validSignature(callerSig)) return fail(err, 0, "the caller signature holds a letter other than d l q z f s");
  std::vector<Conversion> conv;
  if (!parse(text, conv, err)) return false;
  // Fewer conversions than arguments are accepted, since printf ignores the surplus. Too many
  // point at the first one without an argument: "%d %s" against "d" reports offset 3.
  if (conv.size() > callerSig.size()) {
    return fail(err, conv[callerSig.size()].offset,
                "the text takes " + std::to_string(conv.size()) + " argument(s) but its callers pass " +
                    std::to_string(callerSig.size()));
  }
  for (std::size_t i = 0; i < conv.size(); ++i) {
    // The size check above keeps i inside callerSig. "%*d" against "ld" fails at argument 1, where
    // the width is read as an int but a long is passed.
    if (conv[i].type != callerSig[i]) {
      return fail(err, conv[i].offset,
                  "argument " + std::to_string(i + 1) + (conv[i].starArg ? " (a '*' width or precision)" : "") +
                      " is read as " + typeName(conv[i].type) + " but the callers pass " +
                      typeName(callerSig[i]));
    }
  }
  return true;
}

}  // namespace zmsg
