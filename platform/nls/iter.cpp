// The character iterator: a walk over a text that moves one whole character
// at a time and never reads past its byte limit or the NUL that ends it.
#include <cstdint>

#include "platform/nls/nls_internal.h"

namespace znls {
namespace {

// Decodes the character at pos and caches its length, code and validity, which the other functions
// read without decoding again. It must run after every change of pos. A walk to the NUL has no
// known length, so it passes SIZE_MAX and relies on the last argument to stop the read.
void load(Iter &it) {
  const std::size_t avail = it.toNul ? SIZE_MAX : it.remaining;
  const auto r = detail::readChar(*it.lang->charset, reinterpret_cast<const unsigned char *>(it.pos),
                                  avail, it.toNul);
  it.len = r.len;
  it.wide = r.wide;
  it.valid = r.kind == detail::Decoded::valid;
}

// A null text is never decoded: the zeroed Iter keeps len 0, which is the end state, so the walk
// is over before it starts.
Iter openAt(const Language &lang, const char *text, std::size_t remaining, bool toNul) {
  Iter it{};
  it.lang = &lang;
  it.start = text;
  it.pos = text;
  it.remaining = remaining;
  it.toNul = toNul;
  if (text != nullptr) load(it);
  return it;
}

}  // namespace

// Any negative limit, not just -1, selects the walk to the NUL; remaining is then unused and stays
// 0.
Iter nlsIterOpen(const Language &lang, const char *text, std::ptrdiff_t limit) {
  if (limit < 0) return openAt(lang, text, 0, true);
  return openAt(lang, text, static_cast<std::size_t>(limit), false);
}

Iter nlsIterOpenText(const Language &lang, std::string_view text) {
  return openAt(lang, text.data(), text.size(), false);
}

// Calling it again at the end changes nothing. After the last character pos rests just past it, so
// nlsIterOffset then gives the bytes walked.
bool nlsIterNext(Iter &it) {
  if (it.len == 0) return false;
  it.pos += it.len;
  if (!it.toNul) it.remaining -= it.len;
  load(it);
  return it.len != 0;
}

// The step that leaves the last character counts too: advancing 5 over "abc" returns 3 and leaves
// the iterator at the end.
std::size_t nlsIterAdvance(Iter &it, std::size_t n) {
  std::size_t moved = 0;
  while (moved < n && it.len != 0) {
    nlsIterNext(it);
    ++moved;
  }
  return moved;
}

// Class tests look at the wide code only for valid characters: an invalid
// byte belongs to no class.
bool nlsIterIsSpace(const Iter &it) { return it.valid && nlsWideIsSpace(*it.lang, it.wide); }
bool nlsIterIsBlank(const Iter &it) { return it.valid && nlsWideIsBlank(*it.lang, it.wide); }
bool nlsIterIsAlpha(const Iter &it) { return it.valid && nlsWideIsAlpha(*it.lang, it.wide); }
bool nlsIterIsDigit(const Iter &it) { return it.valid && nlsWideIsDigit(*it.lang, it.wide); }
bool nlsIterIsAlnum(const Iter &it) { return it.valid && nlsWideIsAlnum(*it.lang, it.wide); }
bool nlsIterIsPunct(const Iter &it) { return it.valid && nlsWideIsPunct(*it.lang, it.wide); }
bool nlsIterIsUpper(const Iter &it) { return it.valid && nlsWideIsUpper(*it.lang, it.wide); }
bool nlsIterIsLower(const Iter &it) { return it.valid && nlsWideIsLower(*it.lang, it.wide); }

// The cast keeps a char of 0x80 or above from being sign-extended into a huge code that could not
// match.
bool nlsIterIsChar(const Iter &it, char ascii) {
  return it.len == 1 && it.valid && it.wide == static_cast<unsigned char>(ascii);
}

// Both sides are folded, so 'a' matches 'A' and the reverse. An argument outside ASCII is compared
// exactly, without case folding.
bool nlsIterMatch(const Iter &it, char ascii) {
  if (it.len != 1 || !it.valid) return false;
  const auto a = static_cast<unsigned char>(ascii);
  if (a >= 0x80) return it.wide == a;
  return nlsWideToLower(*it.lang, it.wide) == nlsWideToLower(*it.lang, a);
}

// The end is tested before validity, since it takes no column while an invalid byte takes one.
int nlsIterDisplayWidth(const Iter &it) {
  if (it.len == 0) return 0;
  if (!it.valid) return 1;
  return nlsWideDisplayWidth(*it.lang, it.wide);
}

int nlsIterDisplaySize(const Iter &it) { return nlsIterDisplayWidth(it); }

}  // namespace znls
