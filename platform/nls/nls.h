// Character sets, languages and the text services every caller of the client
// library uses to scan, compare, copy and measure text.
//
// This service owns:
//  - the character-set descriptors: ASCII7 (7-bit ASCII, one byte a
//    character), LATIN1 (ISO 8859-1, one byte a character), UTF8 (id 873,
//    one to four bytes a character) and UTF16, which is known by name but is
//    not usable as a client character set (a terminal speaks bytes);
//  - `Language`, the language description: language, territory, character
//    set, default date format, decimal and group characters, length semantics
//    and a flag word, built from the environment (below) or from a text;
//  - character classes, case maps, iterators that never split a character,
//    display widths, and bounded copies, comparisons and searches.
//
// Nothing here throws, allocates or keeps global state.  Descriptors are
// constant tables; a Language is plain data that may be copied.  Every output
// buffer is bounded by the size passed with it, and a function that writes a
// NUL says so.  Lengths, sizes and offsets are in bytes; display widths are in
// terminal columns and are named so.
//
// ---------------------------------------------------------------------------
// Choosing the language and character set: the environment variable
// ZENDAL_LANG
//
//   ZENDAL_LANG=<language>_<territory>.<charset>
//
//   Examples: "AMERICAN_AMERICA.UTF8", "AMERICAN_AMERICA.LATIN1",
//   "AMERICAN_AMERICA.ASCII7".  Letter case does not matter.  Either half may
//   be left out: "AMERICAN_AMERICA" keeps the terminal's character set and
//   ".UTF8" keeps the default language; "AMERICAN" alone names the language
//   with its default territory.
//
//   Languages:     AMERICAN (messages in the files qu1us.msb, qu2us.msb,
//                  cpyus.msb: language code "us")
//   Territories:   AMERICA
//   Character sets (name, id): ASCII7 1, LATIN1 2, UTF8 873; UTF8 may also be
//                  written UTF-8.  UTF16 (id 1000) is recognised but refused
//                  as a client set (its descriptor lacks kCsClientUsable).
//
//   When ZENDAL_LANG is unset or empty, the language is AMERICAN_AMERICA and
//   the character set is the terminal's, taken from the first of LC_ALL,
//   LC_CTYPE and LANG that is set and not empty: UTF8 when it names UTF-8
//   ("en_US.UTF-8", "C.utf8"), LATIN1 when it names ISO-8859-1
//   ("de_DE.ISO-8859-1", "fr_FR.iso88591"), ASCII7 otherwise (and when none
//   is set).
//
//   A value that names an unknown language, territory or character set, or
//   is malformed, makes nlsLangFromEnvironment fail (Status::badLanguage or
//   Status::badCharset) and leaves the Language untouched.
//
//   NLS_LENGTH_SEMANTICS=CHAR (any case) gives the language the length
//   semantics "CHAR"; otherwise they are "BYTE".
//
// ---------------------------------------------------------------------------
// Characters
//
//   Single-byte sets: every byte is one character of one display column, and
//   the class word and the two case maps of the descriptor answer every
//   question by table look-up (`charset->classes`, `->lower`, `->upper`);
//   callers may read the tables directly for their fast paths.
//
//   UTF8: a character is a well-formed UTF-8 sequence (no overlong forms, no
//   surrogates, nothing above U+10FFFF).  Any other byte, including a lead
//   byte whose sequence is cut short by the end of the text or its byte
//   limit, is a character of its own: one byte long, invalid, wide code
//   U+FFFD, one display column, no class.  So a walk always moves forward by
//   at least one byte, never reads past the limit or the NUL that ends a
//   text, and never takes a byte inside a multibyte character for an ASCII
//   character.  Counts and copies (nlsCharCount, nlsCopyText, nlsStrCopy,
//   nlsCopyByWidth, ...) treat a well-formed start cut short by the end of
//   the bytes given as no character at all and leave it out, so a text cut
//   at any byte is cut back to whole characters; comparison, search and case
//   conversion see its bytes as invalid characters.
//
//   Classes: white space is TAB, LF, VT, FF, CR and blank in every set; blank
//   is the blank (0x20) and TAB; digits are 0-9.  Letters, upper and lower
//   case and punctuation are ASCII's in ASCII7, ISO 8859-1's in LATIN1 and
//   Unicode's general categories (L*, Lu, Ll, P* and S*) in UTF8.
//
//   Case maps are simple one-to-one maps.  In UTF8 a character whose other
//   case is encoded in a different number of bytes (dotless i, the Kelvin
//   sign, ...) keeps its case, so case conversion never changes a text's byte
//   length and may be done in place.
//
//   Display widths: 1 column per character, except in UTF8: East Asian wide
//   and fullwidth characters 2, combining marks and other zero-width
//   characters 0, controls (C0, DEL, C1) 0 except TAB, which counts 1.  In
//   the single-byte sets every byte counts 1, controls included.
//
// ---------------------------------------------------------------------------
// Start-up check (the client character set): the descriptor of the
// language's character set must carry kCsClientUsable and
// nlsCharsetShiftSize() must be at most 1.  Messages are looked up with
// nlsLangMsgCode() ("us").
#ifndef ZPLAT_NLS_NLS_H
#define ZPLAT_NLS_NLS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace znls {

enum class Status : int {
  ok = 0,
  badLanguage = 1,   // unknown or malformed language or territory
  badCharset = 2,    // unknown character set name or id
  noRoom = 3,        // the destination is too small
  badArgument = 4,   // a null pointer or an impossible size
};

// ---------------------------------------------------------------------------
// Character-set descriptors

using CharsetId = std::uint16_t;
inline constexpr CharsetId kAscii7Id = 1;
inline constexpr CharsetId kLatin1Id = 2;
inline constexpr CharsetId kUtf8Id = 873;
inline constexpr CharsetId kUtf16Id = 1000;

// Descriptor flag bits (also carried in Language::flags).
inline constexpr std::uint32_t kCsSingleByte = 0x200;      // one byte a character
inline constexpr std::uint32_t kCsClientUsable = 0x800;    // may be the client set
inline constexpr std::uint32_t kCsAsciiBased = 0x1000;     // bytes 0-127 are ASCII
inline constexpr std::uint32_t kCsShiftSensitive = 0x40000;  // never set here
inline constexpr std::uint32_t kCsMultiByte = 0x4000000;   // characters of 1-4 bytes

// Class word bits, one word per byte value.  For a multibyte set the bits
// kClsExtraMask give the number of continuation bytes a lead byte announces
// (UTF8: 1 for 0xC2-0xDF, 2 for 0xE0-0xEF, 3 for 0xF0-0xF4); bytes 0x80 and
// above have no class bits there.
inline constexpr std::uint16_t kClsSpace = 0x01;   // white space
inline constexpr std::uint16_t kClsBlank = 0x02;   // blank or TAB
inline constexpr std::uint16_t kClsAlpha = 0x04;   // letter
inline constexpr std::uint16_t kClsDigit = 0x08;   // 0-9
inline constexpr std::uint16_t kClsLower = 0x10;   // lower-case letter
inline constexpr std::uint16_t kClsUpper = 0x20;   // upper-case letter
inline constexpr std::uint16_t kClsPunct = 0x40;   // punctuation or symbol
inline constexpr std::uint16_t kClsCntrl = 0x80;   // control character
inline constexpr std::uint16_t kClsExtraShift = 12;
inline constexpr std::uint16_t kClsExtraMask = 0x7000;

struct Charset {
  CharsetId id;
  const char *name;          // "UTF8", "LATIN1", "ASCII7", "UTF16"
  const char *htmlName;      // the name for a document's charset: "UTF-8"
  std::uint32_t flags;       // kCs* bits
  std::uint8_t maxBytesPerChar;
  std::uint8_t terminatorAllowance;  // bytes needed after a text to close it
  const std::uint16_t *classes;      // 256 class words
  const std::uint8_t *lower;         // 256-entry lower-case map (single-byte)
  const std::uint8_t *upper;         // 256-entry upper-case map (single-byte)
};

// The descriptor with that id or name (case-insensitive; "UTF-8" is UTF8),
// or null.
const Charset *nlsCharsetById(CharsetId id);
const Charset *nlsCharsetByName(std::string_view name);

// Bytes a shift sequence takes in the set: 0 for every set here.  A client
// set must give at most 1.
unsigned nlsCharsetShiftSize(const Charset &cs);

// ---------------------------------------------------------------------------
// Language description and global area

inline constexpr std::size_t kNameSize = 32;        // language, territory
inline constexpr std::size_t kDateFormatSize = 61;  // 60 bytes and a NUL

struct Language {
  char language[kNameSize];        // "AMERICAN"
  char territory[kNameSize];       // "AMERICA"
  const Charset *charset;          // never null in a built Language
  CharsetId charsetId;
  std::uint32_t flags;             // the character set's kCs* bits
  char dateFormat[kDateFormatSize];  // "DD-MON-YY"
  char decimalChar;                // '.'
  char groupChar;                  // ','
  char lengthSemantics[8];         // "BYTE" or "CHAR"
  char msgCode[4];                 // message-file language code: "us"
};

// Flag bits that nlsLangEqual ignores (cache and derived bits).
inline constexpr std::uint32_t kLangIgnoredFlags = 0x0179F800;

// The NLS global area: passed beside the Language by callers that keep one;
// it records how many bytes the last conversion read.
struct Global {
  std::size_t lastRead;
  bool loaded;
};
void nlsGlobalInit(Global &g);            // cleared, not loaded
Status nlsGlobalLoad(Global &g);          // marks it loaded; always ok
void nlsGlobalTerm(Global &g);            // cleared

// American English with the given character set.
Status nlsLangDefault(Language &out, CharsetId charset);

// Builds the language from the environment (see the top of this file).
Status nlsLangFromEnvironment(Language &out);

// The same from explicit values, for callers and tests that must not read
// the process environment: `zendalLang` as ZENDAL_LANG, the three locale
// variables and NLS_LENGTH_SEMANTICS.  A null pointer means "not set".
Status nlsLangFromValues(Language &out, const char *zendalLang, const char *lcAll,
                         const char *lcCtype, const char *langVar,
                         const char *lengthSemantics);

// Parses one ZENDAL_LANG value over a default Language (a missing half keeps
// that half of `base`).
Status nlsLangParse(Language &out, std::string_view value, const Language &base);

// Changes the language's character set (flags follow the set).
Status nlsLangSetCharset(Language &lang, CharsetId charset);

// Equality of two descriptions, ignoring kLangIgnoredFlags.
bool nlsLangEqual(const Language &a, const Language &b);

// "us".
const char *nlsLangMsgCode(const Language &lang);

// Items of nlsLangInfo.
enum class LangItem : int {
  language = 1,
  territory = 2,
  charsetName = 3,
  decimalChar = 4,
  groupChar = 5,
  lengthSemantics = 6,
  msgCode = 7,
  dateFormat = 76,
};
// Copies the item's text into buf (NUL-terminated, cut to whole characters
// when it does not fit); returns its length, or 0 when size is 0.
std::size_t nlsLangInfo(const Language &lang, LangItem item, char *buf, std::size_t size);

inline bool nlsIsSingleByte(const Language &l) { return (l.flags & kCsSingleByte) != 0; }
inline bool nlsIsMultiByte(const Language &l) { return (l.flags & kCsMultiByte) != 0; }
inline std::size_t nlsCharsetMaxWidth(const Language &l) { return l.charset->maxBytesPerChar; }

// How many bytes a character of `from` may need in `to`, at least 1.
unsigned nlsConversionRatio(const Charset &from, const Charset &to);

// ---------------------------------------------------------------------------
// Single characters at a position.  `text` holds `len` bytes.

// Length in bytes of the character at the start of the text (1 for an
// invalid byte, 0 only when len is 0).
std::size_t nlsCharLen(const Language &lang, const char *text, std::size_t len);

// Length of the character that ends at text + pos (pos > 0); walks back over
// at most three continuation bytes and never before text.  0 when pos is 0.
std::size_t nlsPrevCharLen(const Language &lang, const char *text, std::size_t pos);

// True when the len bytes are all valid characters of the set.
bool nlsIsValid(const Language &lang, const char *text, std::size_t len);

// Decodes the character at the start: its wide code (U+FFFD for an invalid
// byte) and, through *bytes, its length.
char32_t nlsCharAt(const Language &lang, const char *text, std::size_t len, std::size_t *bytes);

// Class tests and case maps of a wide code in the language's set.
bool nlsWideIsSpace(const Language &lang, char32_t c);
bool nlsWideIsBlank(const Language &lang, char32_t c);
bool nlsWideIsAlpha(const Language &lang, char32_t c);
bool nlsWideIsDigit(const Language &lang, char32_t c);
bool nlsWideIsAlnum(const Language &lang, char32_t c);
bool nlsWideIsPunct(const Language &lang, char32_t c);
bool nlsWideIsUpper(const Language &lang, char32_t c);
bool nlsWideIsLower(const Language &lang, char32_t c);
char32_t nlsWideToUpper(const Language &lang, char32_t c);
char32_t nlsWideToLower(const Language &lang, char32_t c);
int nlsWideDisplayWidth(const Language &lang, char32_t c);

// Encodes a wide code into dst; returns the bytes written, 0 when the code
// has no encoding in the set or dst is too small.
std::size_t nlsWideToChar(const Language &lang, char32_t c, char *dst, std::size_t cap);

// The set's encoding of an ASCII special character ('#', '$', '_', '|');
// returns bytes written, 0 for any other character or too small a dst.
std::size_t nlsEncodeSpecial(const Language &lang, char ascii, char *dst, std::size_t cap);

// ---------------------------------------------------------------------------
// Iterator: walks a text one whole character at a time.
//
//   Iter it = nlsIterOpen(lang, text, -1);
//   for (; !nlsIterAtEnd(it); nlsIterNext(it)) { ... nlsIterIsAlpha(it) ... }
//
// A limit of -1 walks to the NUL; otherwise exactly `limit` bytes, a NUL
// inside them being a character like any other.  The iterator never reads
// past the limit or the NUL.  It keeps a pointer to the Language, which must
// outlive it.

struct Iter {
  const Language *lang;
  const char *start;
  const char *pos;          // the current character
  std::size_t remaining;    // bytes from pos to the limit (limited walks)
  bool toNul;               // the walk ends at a NUL
  std::size_t len;          // bytes of the current character; 0 at the end
  char32_t wide;            // its wide code
  bool valid;               // it is a well-formed character
};

Iter nlsIterOpen(const Language &lang, const char *text, std::ptrdiff_t limit);
Iter nlsIterOpenText(const Language &lang, std::string_view text);
inline bool nlsIterAtEnd(const Iter &it) { return it.len == 0; }
// Moves to the next character; returns false when the walk has ended.
bool nlsIterNext(Iter &it);
// Moves on n characters (fewer at the end); returns how many it moved.
std::size_t nlsIterAdvance(Iter &it, std::size_t n);
inline const char *nlsIterPosition(const Iter &it) { return it.pos; }
inline std::size_t nlsIterOffset(const Iter &it) { return static_cast<std::size_t>(it.pos - it.start); }
inline std::size_t nlsIterCharLen(const Iter &it) { return it.len; }
inline char32_t nlsIterWideChar(const Iter &it) { return it.wide; }
inline bool nlsIterIsValid(const Iter &it) { return it.valid; }
bool nlsIterIsSpace(const Iter &it);
bool nlsIterIsBlank(const Iter &it);
bool nlsIterIsAlpha(const Iter &it);
bool nlsIterIsDigit(const Iter &it);
bool nlsIterIsAlnum(const Iter &it);
bool nlsIterIsPunct(const Iter &it);
bool nlsIterIsUpper(const Iter &it);
bool nlsIterIsLower(const Iter &it);
// The current character is exactly that ASCII character.
bool nlsIterIsChar(const Iter &it, char ascii);
// The same, ignoring letter case.
bool nlsIterMatch(const Iter &it, char ascii);
// Display columns of the current character (0 at the end).
int nlsIterDisplayWidth(const Iter &it);
// The same, counting shift characters (none here): equal to the width.
int nlsIterDisplaySize(const Iter &it);

// ---------------------------------------------------------------------------
// Whole texts.  A length of -1 (kToNul) means "up to the NUL".

inline constexpr std::ptrdiff_t kToNul = -1;

// Byte length of a NUL-terminated text, walked character by character.
std::size_t nlsStrLen(const Language &lang, const char *text);

// Number of whole characters in the first len bytes; *wholeBytes, when
// given, receives the bytes they take (a character cut by len is left out).
std::size_t nlsCharCount(const Language &lang, const char *text, std::size_t len,
                         std::size_t *wholeBytes = nullptr);

// Bytes taken by the first nChars characters of the len bytes.
std::size_t nlsByteCount(const Language &lang, const char *text, std::size_t len,
                         std::size_t nChars);

// Display columns of the len bytes.
std::size_t nlsDisplayWidth(const Language &lang, const char *text, std::size_t len);

// Byte offset of the first character that starts at or after display column
// `columns` (0-based), or len when the text is narrower.
std::size_t nlsSkip(const Language &lang, const char *text, std::size_t len, std::size_t columns);

// Copies of whole characters.  None of them splits a character.
//  nlsCopyText:  the first min(len, cap) bytes, cut back to a character
//                boundary; no NUL; returns bytes written.
//  nlsCopyChars: at most nChars characters of the len bytes within cap
//                bytes; no NUL; returns bytes written.
//  nlsStrCopy:   up to the NUL (len kToNul) or len bytes, within size - 1
//                bytes, then a NUL; returns bytes copied (0 and nothing
//                written when size is 0).
//  nlsStrCpy:    nlsStrCopy of a NUL-terminated text.
//  nlsStrAppend: appends to the NUL-terminated text in dst (size bytes in
//                all), NUL-terminated; returns the new length.
std::size_t nlsCopyText(const Language &lang, char *dst, std::size_t cap, const char *src,
                        std::size_t len);
std::size_t nlsCopyChars(const Language &lang, char *dst, std::size_t cap, const char *src,
                         std::size_t len, std::size_t nChars);
std::size_t nlsStrCopy(const Language &lang, char *dst, std::size_t size, const char *src,
                       std::ptrdiff_t len);
std::size_t nlsStrCpy(const Language &lang, char *dst, std::size_t size, const char *src);
std::size_t nlsStrAppend(const Language &lang, char *dst, std::size_t size, const char *src,
                         std::ptrdiff_t len);

// Copy by display width: whole characters in order while the columns stay
// within maxColumns, the source bytes within len and the bytes written below
// size (one byte is kept for the NUL, which is always written when size > 0).
struct WidthCopy {
  std::size_t bytes;     // bytes written, the NUL not counted
  std::size_t columns;   // display columns written
  bool cut;              // part of the source was left
};
WidthCopy nlsCopyByWidth(const Language &lang, char *dst, std::size_t size, const char *src,
                         std::size_t len, std::size_t maxColumns);

// Appends blanks to the text of `len` bytes in dst (size bytes in all) until
// it is `columns` display columns wide, NUL-terminates it and returns the new
// length; a text already that wide is only terminated.  Stops at size - 1.
std::size_t nlsPad(const Language &lang, char *dst, std::size_t size, std::size_t len,
                   std::size_t columns);

// Comparison.  Flags: kCmpCaseless compares through the lower-case map; any
// other bits are accepted and ignored.  Returns <0, 0 (equal) or >0 in wide
// code order.
inline constexpr std::uint32_t kCmpCaseless = 0x11;
int nlsStrCompare(const Language &lang, const char *a, std::ptrdiff_t alen, const char *b,
                  std::ptrdiff_t blen, std::uint32_t flags);

// Case conversion of len bytes into dst (at most cap bytes, whole characters
// only, no NUL); returns bytes written and, through *read, the source bytes
// converted.  dst may equal src (the byte length never changes).
enum class CaseMode : int { upper = 1, lower = 2 };
std::size_t nlsStrCase(const Language &lang, char *dst, std::size_t cap, const char *src,
                       std::size_t len, CaseMode mode, std::size_t *read = nullptr);
// The same with the mode as a number (1 upper, 2 lower; other modes write
// nothing and return 0), recording the bytes read in the global area.
std::size_t nlsConvertChars(const Language &lang, Global *g, char *dst, std::size_t cap,
                            const char *src, std::size_t len, int mode);

// Search: the byte offset of the first occurrence of the pattern that starts
// on a character boundary, or -1.  kCmpCaseless searches without regard to
// case.  An empty pattern is found at 0.
std::ptrdiff_t nlsFind(const Language &lang, const char *text, std::ptrdiff_t tlen,
                       const char *pattern, std::ptrdiff_t plen, std::uint32_t flags);

// Numbers in text.
//  nlsTextToInt: an optional '+' or '-' and decimal digits at the start of
//    the len bytes; returns the bytes read (a lone sign reads 1 byte with the
//    value 0; no sign and no digit read 0) and stores the value, saturated
//    to the int64 range.  `flags` is accepted for the callers' sake.
//  nlsDigitsToInt: decimal digits only; returns the bytes read and stores
//    the value saturated at UINT64_MAX.
//  nlsIntToStr: the value in decimal into dst, NUL-terminated; returns the
//    bytes written without the NUL, 0 when it does not fit (dst then holds
//    the empty text when size > 0).
std::size_t nlsTextToInt(const Language &lang, const char *text, std::size_t len,
                         std::uint32_t flags, std::int64_t *value);
std::size_t nlsDigitsToInt(const Language &lang, const char *text, std::size_t len,
                           std::uint64_t *value);
std::size_t nlsIntToStr(const Language &lang, std::int64_t value, char *dst, std::size_t size);

// Blank compression of the first len bytes in place (one byte a column):
// a run of two or more blanks that reaches a tab stop (every 8 columns from
// the start of its line) becomes a TAB; trailing blanks are dropped.
// Returns the new length.
std::size_t nlsStrCompress(char *text, std::size_t len);

}  // namespace znls

#endif
