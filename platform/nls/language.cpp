// The language description: built from ZENDAL_LANG (or the terminal's locale
// when it is unset), parsed from a text, compared, and queried by item; and
// the NLS global area.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/nls/nls.h"

namespace znls {
namespace {

// The texts are copied into the fixed arrays of Language, so a msgCode longer than three
// characters would be cut.
struct LanguageRow {
  const char *name;
  const char *territory;  // the default territory
  const char *msgCode;
};

// The first row is also the default that nlsLangDefault uses, so a new language belongs after it.
constexpr LanguageRow kLanguages[] = {
    {"AMERICAN", "AMERICA", "us"},
};

// Territories are checked independently of the language, so every one listed here can be combined
// with every language row.
constexpr const char *kTerritories[] = {"AMERICA"};

// Plain ASCII arithmetic, so the result does not depend on the C library's current locale.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

// Cuts at a byte, not a character, and always ends the text. size must be at least 1, because size
// - 1 would wrap at 0.
void setText(char *dst, std::size_t size, std::string_view src) {
  const std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

const LanguageRow *findLanguage(std::string_view name) {
  for (const LanguageRow &row : kLanguages)
    if (equalsIgnoringCase(name, row.name)) return &row;
  return nullptr;
}

// Returns the table's own spelling, so "america" is stored as "AMERICA" and nlsLangEqual can use
// plain strcmp.
const char *findTerritory(std::string_view name) {
  for (const char *t : kTerritories)
    if (equalsIgnoringCase(name, t)) return t;
  return nullptr;
}

// An empty text passes; nlsLangParse then takes both halves from its base.
bool wellFormed(std::string_view v) {
  for (char c : v) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The character set that a locale name such as "en_US.UTF-8" announces.
CharsetId charsetOfLocale(const char *locale) {
  // For "de_DE.ISO-8859-1@euro" the modifier goes first, then everything up to the dot, and
  // "ISO-8859-1" is reduced to "iso88591", which gives LATIN1. A name without a dot is tested
  // whole, so "C" ends as ASCII7.
  std::string_view v(locale);
  const std::size_t at = v.find('@');
  if (at != std::string_view::npos) v = v.substr(0, at);
  const std::size_t dot = v.find('.');
  if (dot != std::string_view::npos) v = v.substr(dot + 1);
  std::string code;
  for (char c : v)
    if (c != '-' && c != '_') code += lowerAscii(c);
  if (code == "utf8") return kUtf8Id;
  // The whole code must match: "ISO-8859-15" becomes "iso885915" and falls through to ASCII7.
  if (code == "iso88591" || code == "latin1") return kLatin1Id;
  return kAscii7Id;
}

bool isSet(const char *v) { return v != nullptr && v[0] != '\0'; }

}  // namespace

void nlsGlobalInit(Global &g) { g = Global{}; }

Status nlsGlobalLoad(Global &g) {
  g.loaded = true;
  return Status::ok;
}

void nlsGlobalTerm(Global &g) { g = Global{}; }

// Builds into a local and assigns at the end, so out keeps its old value when the id is unknown.
Status nlsLangDefault(Language &out, CharsetId charset) {
  const Charset *cs = nlsCharsetById(charset);
  if (cs == nullptr) return Status::badCharset;
  Language l{};
  setText(l.language, sizeof l.language, kLanguages[0].name);
  setText(l.territory, sizeof l.territory, kLanguages[0].territory);
  l.charset = cs;
  l.charsetId = cs->id;
  l.flags = cs->flags;
  setText(l.dateFormat, sizeof l.dateFormat, "DD-MON-YY");
  l.decimalChar = '.';
  l.groupChar = ',';
  setText(l.lengthSemantics, sizeof l.lengthSemantics, "BYTE");
  setText(l.msgCode, sizeof l.msgCode, kLanguages[0].msgCode);
  out = l;
  return Status::ok;
}

// Works on a copy of base and writes out only on success, so out and base may be the same object.
// It accepts any known set, UTF16 included; whether a client may use the set is not checked here.
Status nlsLangParse(Language &out, std::string_view value, const Language &base) {
  if (!wellFormed(value)) return Status::badLanguage;
  std::string_view names = value, charsetName;
  // Splits at the last dot, so an extra dot stays in the names half and fails the language
  // look-up.
  const std::size_t dot = value.rfind('.');
  if (dot != std::string_view::npos) {
    names = value.substr(0, dot);
    charsetName = value.substr(dot + 1);
    // A trailing dot, as in "AMERICAN.", is an error and does not mean that the base's set is
    // kept.
    if (charsetName.empty()) return Status::badCharset;
  }
  Language l = base;
  if (!names.empty()) {
    const std::size_t us = names.find('_');
    // Without an underscore us is npos and substr takes the whole text, so "AMERICAN" alone works.
    // "_AMERICA" gives an empty language name and is refused.
    const std::string_view langName = names.substr(0, us);
    const LanguageRow *row = findLanguage(langName);
    if (row == nullptr) return Status::badLanguage;
    const char *territory = row->territory;
    if (us != std::string_view::npos) {
      // A trailing underscore gives an empty name here, which matches no territory, so "AMERICAN_"
      // fails too.
      territory = findTerritory(names.substr(us + 1));
      if (territory == nullptr) return Status::badLanguage;
    }
    setText(l.language, sizeof l.language, row->name);
    setText(l.territory, sizeof l.territory, territory);
    setText(l.msgCode, sizeof l.msgCode, row->msgCode);
  }
  if (!charsetName.empty()) {
    const Charset *cs = nlsCharsetByName(charsetName);
    if (cs == nullptr) return Status::badCharset;
    l.charset = cs;
    l.charsetId = cs->id;
    l.flags = cs->flags;
  }
  out = l;
  return Status::ok;
}

Status nlsLangFromValues(Language &out, const char *zendalLang, const char *lcAll,
                         const char *lcCtype, const char *langVar,
                         const char *lengthSemantics) {
  // The first variable that is set decides alone, even if it names no character set: LC_ALL "C"
  // with LANG "en_US.UTF-8" gives ASCII7.
  const char *locale = isSet(lcAll) ? lcAll : isSet(lcCtype) ? lcCtype : isSet(langVar) ? langVar : nullptr;
  Language base{};
  Status st = nlsLangDefault(base, locale ? charsetOfLocale(locale) : kAscii7Id);
  if (st != Status::ok) return st;
  Language l = base;
  if (isSet(zendalLang)) {
    // The locale's character set is already in base, so a value without a charset half keeps it.
    st = nlsLangParse(l, zendalLang, base);
    if (st != Status::ok) return st;
  }
  // Any value other than CHAR is ignored without an error and leaves the default "BYTE".
  if (isSet(lengthSemantics) && equalsIgnoringCase(lengthSemantics, "CHAR"))
    setText(l.lengthSemantics, sizeof l.lengthSemantics, "CHAR");
  out = l;
  return Status::ok;
}

Status nlsLangFromEnvironment(Language &out) {
  return nlsLangFromValues(out, std::getenv("ZENDAL_LANG"), std::getenv("LC_ALL"),
                           std::getenv("LC_CTYPE"), std::getenv("LANG"),
                           std::getenv("NLS_LENGTH_SEMANTICS"));
}

// charset, charsetId and flags must change together, because nlsIsSingleByte tests the flags while
// the text functions use the tables behind charset. The other fields stay as they are.
Status nlsLangSetCharset(Language &lang, CharsetId charset) {
  const Charset *cs = nlsCharsetById(charset);
  if (cs == nullptr) return Status::badCharset;
  lang.charset = cs;
  lang.charsetId = cs->id;
  lang.flags = cs->flags;
  return Status::ok;
}

// The mask drops the client-usable and ASCII-based bits (0x800 and 0x1000), but the single-byte
// and multibyte bits still count.
bool nlsLangEqual(const Language &a, const Language &b) {
  return std::strcmp(a.language, b.language) == 0 && std::strcmp(a.territory, b.territory) == 0 &&
         a.charsetId == b.charsetId && (a.flags & ~kLangIgnoredFlags) == (b.flags & ~kLangIgnoredFlags) &&
         std::strcmp(a.dateFormat, b.dateFormat) == 0 && a.decimalChar == b.decimalChar &&
         a.groupChar == b.groupChar && std::strcmp(a.lengthSemantics, b.lengthSemantics) == 0 &&
         std::strcmp(a.msgCode, b.msgCode) == 0;
}

// The pointer leads into lang itself, so it is valid only as long as that object lives.
const char *nlsLangMsgCode(const Language &lang) { return lang.msgCode; }

// A value outside the enum matches no case and yields the empty text with length 0.
std::size_t nlsLangInfo(const Language &lang, LangItem item, char *buf, std::size_t size) {
  if (buf == nullptr || size == 0) return 0;
  // Two bytes, so that a single separator character becomes a NUL-terminated text for the copy at
  // the end.
  char one[2] = {0, 0};
  const char *text = "";
  switch (item) {
    case LangItem::language: text = lang.language; break;
    case LangItem::territory: text = lang.territory; break;
    case LangItem::charsetName: text = lang.charset ? lang.charset->name : ""; break;
    case LangItem::decimalChar: one[0] = lang.decimalChar; text = one; break;
    case LangItem::groupChar: one[0] = lang.groupChar; text = one; break;
    case LangItem::lengthSemantics: text = lang.lengthSemantics; break;
    case LangItem::msgCode: text = lang.msgCode; break;
    case LangItem::dateFormat: text = lang.dateFormat; break;
  }
  return nlsStrCopy(lang, buf, size, text, kToNul);
}

}  // namespace znls
