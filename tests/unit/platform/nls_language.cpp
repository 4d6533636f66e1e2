// The language description: ZENDAL_LANG values, the terminal's character
// set from the locale variables, the client character-set check, equality
// and the information items.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/nls/nls.h"

namespace {

using namespace znls;

// Builds language descriptions from explicit strings instead of the real environment, then checks
// the character set chosen, the fixed defaults and the statuses for refused values. Later tests
// look character sets up by number and by name, and compare, change and query descriptions built
// the same way.
TEST(NlsLanguage, ValuesOfZendalLang) {
  struct Row {
    const char *zendalLang;  // null: unset
    const char *lcAll, *lcCtype, *langVar;
    Status status;
    CharsetId charset;
  };
  // A character set named after the dot wins. Without one, the first non-empty value of LC_ALL,
  // LC_CTYPE and LANG decides, and with none of them the result is ASCII7. A dot with nothing
  // after it is refused and does not fall back to the locale.
  const Row rows[] = {
      {"AMERICAN_AMERICA.UTF8", nullptr, nullptr, nullptr, Status::ok, kUtf8Id},
      {"american_america.latin1", nullptr, nullptr, nullptr, Status::ok, kLatin1Id},
      {"AMERICAN_AMERICA.ASCII7", "en_US.UTF-8", nullptr, nullptr, Status::ok, kAscii7Id},
      {".UTF-8", nullptr, nullptr, nullptr, Status::ok, kUtf8Id},
      {"AMERICAN", nullptr, nullptr, "C.UTF-8", Status::ok, kUtf8Id},
      {"AMERICAN_AMERICA", nullptr, nullptr, "de_DE.ISO-8859-1", Status::ok, kLatin1Id},
      {"AMERICAN_AMERICA.UTF16", nullptr, nullptr, nullptr, Status::ok, kUtf16Id},
      {"", nullptr, "en_US.utf8", "C", Status::ok, kUtf8Id},                 // LC_CTYPE before LANG
      {nullptr, "C", "en_US.UTF-8", nullptr, Status::ok, kAscii7Id},         // LC_ALL first
      {nullptr, "", "", "fr_FR.iso88591@euro", Status::ok, kLatin1Id},
      {nullptr, nullptr, nullptr, nullptr, Status::ok, kAscii7Id},
      {"KLINGON_AMERICA.UTF8", nullptr, nullptr, nullptr, Status::badLanguage, 0},
      {"AMERICAN_MARS.UTF8", nullptr, nullptr, nullptr, Status::badLanguage, 0},
      {"AMERICAN_AMERICA.EBCDIC", nullptr, nullptr, nullptr, Status::badCharset, 0},
      {"AMERICAN_AMERICA.", nullptr, nullptr, nullptr, Status::badCharset, 0},
      {"AMERICAN AMERICA.UTF8", nullptr, nullptr, nullptr, Status::badLanguage, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.zendalLang ? r.zendalLang : "(unset)");
    Language l{};
    // A marker that no row expects as its result, so a refused call that still wrote to the
    // description shows up.
    l.charsetId = 4242;
    EXPECT_EQ(nlsLangFromValues(l, r.zendalLang, r.lcAll, r.lcCtype, r.langVar, nullptr), r.status);
    if (r.status != Status::ok) {
      EXPECT_EQ(l.charsetId, 4242) << "a refused value leaves the language untouched";
      continue;
    }
    EXPECT_EQ(l.charsetId, r.charset);
    EXPECT_STREQ(l.language, "AMERICAN");
    EXPECT_STREQ(l.territory, "AMERICA");
    EXPECT_STREQ(nlsLangMsgCode(l), "us");
    EXPECT_STREQ(l.dateFormat, "DD-MON-YY");
    EXPECT_EQ(l.flags, l.charset->flags);
  }
}

TEST(NlsLanguage, OnlyByteSetsPassTheClientCheck) {
  for (CharsetId id : {kAscii7Id, kLatin1Id, kUtf8Id, kUtf16Id}) {
    const Charset *cs = nlsCharsetById(id);
    ASSERT_NE(cs, nullptr);
    // Both conditions are needed for a client set: the flag, and a shift size of at most 1. UTF16
    // has to fail at least one of them.
    const bool usable = (cs->flags & kCsClientUsable) && nlsCharsetShiftSize(*cs) <= 1;
    EXPECT_EQ(usable, id != kUtf16Id) << cs->name;
  }
  // Comparing pointers shows that both lookups return the same entry, and that the name matches in
  // lower case and with a hyphen.
  EXPECT_EQ(nlsCharsetById(kUtf8Id), nlsCharsetByName("utf-8"));
  EXPECT_EQ(nlsCharsetByName("UTF-9"), nullptr);
}

TEST(NlsLanguage, LengthSemanticsEqualityAndInfo) {
  Language a{}, b{};
  ASSERT_EQ(nlsLangFromValues(a, "AMERICAN_AMERICA.UTF8", nullptr, nullptr, nullptr, "char"), Status::ok);
  EXPECT_STREQ(a.lengthSemantics, "CHAR");
  ASSERT_EQ(nlsLangFromValues(b, "AMERICAN_AMERICA.UTF8", nullptr, nullptr, nullptr, "byte"), Status::ok);
  EXPECT_STREQ(b.lengthSemantics, "BYTE");
  EXPECT_FALSE(nlsLangEqual(a, b));
  // From here a and b differ only in the flag bit set next, so equality proves that this bit is
  // ignored.
  std::strcpy(b.lengthSemantics, "CHAR");
  b.flags |= 0x00010000;  // one of the ignored bits
  EXPECT_TRUE(nlsLangEqual(a, b));
  ASSERT_EQ(nlsLangSetCharset(b, kLatin1Id), Status::ok);
  EXPECT_FALSE(nlsLangEqual(a, b));
  EXPECT_TRUE(nlsIsSingleByte(b));
  EXPECT_EQ(nlsLangSetCharset(b, 4242), Status::badCharset);

  char buf[61];
  EXPECT_EQ(nlsLangInfo(a, LangItem::dateFormat, buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "DD-MON-YY");
  // Size 3 leaves room for two characters and the NUL; the name is cut to fit, and the result
  // counts what was stored, not the full length.
  EXPECT_EQ(nlsLangInfo(a, LangItem::charsetName, buf, 3), 2u);
  EXPECT_STREQ(buf, "UT");
  EXPECT_EQ(nlsLangInfo(a, LangItem::decimalChar, buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, ".");
}

}  // namespace
