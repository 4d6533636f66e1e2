// Number format models: which models compile, their widths, formatting
// through every element, and reading text back through a model.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/number/number.h"

namespace {

using znum::Format;
using znum::Number;
using znum::Settings;
using znum::Status;

// A text that does not read is reported here, but the caller still gets a Number and carries on.
Number num(const char* text) {
    Number n;
    EXPECT_EQ(znum::numFromText(text, n), Status::ok) << text;
    return n;
}

// Formats `value` through `model`; "<bad model>" when it does not compile.
std::string fmt(const char* model, const char* value, const Settings& s = Settings{}) {
    Format f;
    if (znum::numParseFormat(model, f) != Status::ok) return "<bad model>";
    return znum::numFormatToString(num(value), f, s);
}

// Settings that differ from the defaults in each character the tests look at. The local currency
// ends in a blank, which counts towards the width and shows in the output; the three currencies
// differ in length, so widths reveal which one was used.
Settings european() {
    Settings s;
    s.group = '.';
    s.decimal = ',';
    std::strcpy(s.localCurrency, "EUR ");
    std::strcpy(s.isoCurrency, "EUR");
    std::strcpy(s.dualCurrency, "E");
    return s;
}

struct Case {
    const char* model;
    const char* value;
    const char* text;
};

// Checks the text and also that its length is the width the format reports. A model that does not
// compile shows up as a mismatch with "<bad model>".
void check(const Case* cases, size_t n, const Settings& s = Settings{}) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        std::string got = fmt(c.model, c.value, s);
        EXPECT_EQ(got, c.text) << "model '" << c.model << "' value " << c.value;
        Format f;
        // Fill mode drops padding and the text minimum follows the value, so neither has a fixed
        // length to compare. Output filled with '#' is still held to the full width.
        if (znum::numParseFormat(c.model, f) == Status::ok && (f.flags & Format::fillMode) == 0 &&
            f.kind != Format::textMinimum) {
            EXPECT_EQ(static_cast<int>(got.size()), znum::numFormatWidth(f, s))
                << "model '" << c.model << "' value " << c.value;
        }
    }
}

// The good list covers each element alone and in its permitted places, in both letter cases. The
// bad list holds near misses: a group mark first, last or next to the decimal point, G mixed with
// '.' or a comma with D, two sign elements, groups together with an exponent, and RN, TM or X
// combined with digits.
TEST(NumberModel, CompilesValidModelsAndRefusesOthers) {
    const char* good[] = {
        "9", "999", "0", "099", "9.99", ".99", "9.", "9,999", "9G999D99", "$9,999.99", "9$99", "999$",
        "B999", "9B99", "S999", "999S", "999MI", "999PR", "9.99EEEE", "9.99eeee", "0.9EEEE", "9.99EEEEMI",
        "RN", "rn", "FMRN", "TM", "TM9", "TME", "tm", "XXXX", "xx", "0XXX", "FMXX", "99V99", "V99",
        "FM999.99", "fm9,999", "L999", "999L", "C9.99", "9.99C", "U999", "S$999", "$999MI", "FM$9,999.99PR",
    };
    for (const char* m : good) {
        Format f;
        EXPECT_EQ(znum::numParseFormat(m, f), Status::ok) << m;
        // A compiled format must have a kind, because formatting refuses a default Format{}.
        EXPECT_NE(f.kind, Format::none) << m;
    }
    const char* bad[] = {
        "", "FM", "A10", "abc", "9.9.9", "9D9.9", ",999", "9,.99", "9,", "9.9,9", "9G9,9", "9G9.9", "9,9D9",
        "S9S", "9S9", "MI999", "9MI9", "999MIS", "PR999", "9PR9", "S999MI", "999PRMI", "9.99EEE", "EEEE",
        ".99EEEE", "9,999EEEE", "99V9EEEE", "9.99EEEE9", "9EEEEEEEE", "9V9V9", "9.9V9", "9V9.9", "V",
        "$$999", "$L999", "L9L", "BB999", "9L9", "RN9", "9RN", "RNRN", "FMFM9", "TM99", "TMX", "X9", "9X",
        "X0X", "XX0", "FMS", "$", "B", "9 9", "9-", "9+",
        "9999999999999999999999999999999999999999999999999999999999999999",   // 64 digits
    };
    for (const char* m : bad) {
        Format f;
        EXPECT_EQ(znum::numParseFormat(m, f), Status::badFormat) << m;
        // The overload taking the model text has no status to return, so -1 stands for a model
        // that does not compile.
        EXPECT_EQ(znum::numFormatWidth(m), -1) << m;
    }
    std::string longModel(129, '9');
    Format f;
    EXPECT_EQ(znum::numParseFormat(longModel, f), Status::badFormat);
}

// A plain model reserves one column for the sign: 999 takes 4. MI and S use that column
// themselves, while PR needs two for its brackets. V takes none, so 99V99 is 5. EEEE counts as
// four, giving 1 + 4 + 4 = 9 for 9.99EEEE. FM leaves the reported width alone, which makes it an
// upper bound there, and RN is as wide as MMMDCCCLXXXVIII.
TEST(NumberModel, WidthCountsEveryPositionIncludingTheSign) {
    struct { const char* model; int width; } cases[] = {
        {"999", 4}, {"9.99", 5}, {"90.99", 6}, {".99", 4}, {"9,999", 6}, {"$9,999.99", 10}, {"999MI", 4},
        {"999PR", 5}, {"S999", 4}, {"999S", 4}, {"9.99EEEE", 9}, {"RN", 15}, {"FMRN", 15}, {"XX", 3},
        {"0XXX", 5}, {"99V99", 5}, {"FM999", 4}, {"TM", 64}, {"B999", 4}, {"L999", 5}, {"C999", 7},
        {"9G999D99", 9}, {"9999999999", 11},
    };
    for (const auto& c : cases) EXPECT_EQ(znum::numFormatWidth(c.model), c.width) << c.model;
    // Currencies count with the length of their session text: 1 + 3 + 4 for "EUR " and 1 + 3 + 1
    // for "E".
    EXPECT_EQ(znum::numFormatWidth("L999", european()), 8);
    EXPECT_EQ(znum::numFormatWidth("U999", european()), 5);
}

// Rounding comes before the sign and the fit are decided: -.4 under 99 becomes 0 and loses its
// minus, -.5 becomes -1, and 99.5 becomes 100 and fills all three columns with '#'. From the first
// 0 in the integer part onwards positions are zero filled, so 9099 shows 5 as 005. A fraction
// below one has no zero before the point unless the model asks for it, yet a whole-number model
// still prints a single 0.
TEST(NumberModel, DigitsZerosAndRounding) {
    const Case cases[] = {
        {"9999", "1234", " 1234"},
        {"9999", "-1234", "-1234"},
        {"9999", "5", "    5"},
        {"9999", "-5", "   -5"},
        {"0999", "5", " 0005"},
        {"9099", "5", "  005"},
        {"0009", "12.3", " 0012"},
        {"999", "0", "   0"},
        {"999", ".3", "   0"},
        {"999", "-0", "   0"},
        {"99", "-.4", "  0"},             // rounds to zero: no sign
        {"99", "-.5", " -1"},
        {"99", "99.5", "###"},
        {"999", "1000", "####"},
        {"999", "-999", "-999"},
        {"9.99", ".5", "  .50"},
        {"90.99", ".5", "  0.50"},
        {"0.99", "-.5", "-0.50"},
        {"9.99", "0", "  .00"},
        {"9.99", "-.005", " -.01"},
        {"9.99", "1.005", " 1.01"},
        {"9.99", "1.004", " 1.00"},
        {"9.99", "9.996", "#####"},
        {".99", ".123", " .12"},
        {".99", "1", "####"},
        {"9.", "3.6", " 4."},
        {"9.9999", "1.5", " 1.5000"},
        {"99999999999999999999999999999999999999999",
         "12345678901234567890123456789012345678", "    12345678901234567890123456789012345678"},
        {"9999999999999999999999999999999999999999999999999", "1e45",
         "    1000000000000000000000000000000000000000000000"},
    };
    check(cases, std::size(cases));
}

// A group mark to the left of the first printed digit turns blank, but stays where zeros are
// filled in: 5 is "5" under 9,999 and "0,005" under 0,999. The dollar sign floats to the first
// digit wherever it stands in the model, and the minus goes outside it. L and C keep their side of
// the number.
TEST(NumberModel, GroupsDecimalCharactersAndCurrencies) {
    const Case cases[] = {
        {"9,999,999", "1234567", " 1,234,567"},
        {"9,999", "5", "     5"},
        {"9,999", "-1234", "-1,234"},
        {"0,999", "5", " 0,005"},
        {"9,999.99", "1234.5", " 1,234.50"},
        {"9G999D99", "1234.5", " 1,234.50"},
        {"$9,999.99", "1234.5", " $1,234.50"},
        {"$999", "5", "   $5"},
        {"$999", "-5", "  -$5"},
        {"9$99", "12", "  $12"},
        {"999$", "12", "  $12"},
        {"L9999.99", "1234.5", " $1234.50"},
        {"9999.99C", "1234.5", " 1234.50USD"},
        {"C9.99", "-1", "-USD1.00"},
        {"U9999", "1234.5", " $1235"},
        {"999L", "-7", "  -7$"},
    };
    check(cases, std::size(cases));
    // G, D and the currency elements take their characters from the session, so the same models
    // now print other text.
    const Case session[] = {
        {"9G999D99", "1234.5", " 1.234,50"},
        {"9G999G999", "1234567", " 1.234.567"},
        {"L9G999", "1234", " EUR 1.234"},
        {"9D99C", "-2.5", "-2,50EUR"},
        {"U99", "12", " E12"},
        // ',' and '.' stay literal whatever the session uses.
        {"9,999.99", "1234.5", " 1,234.50"},
    };
    check(session, std::size(session), european());
}

// MI and PR leave blanks where a negative value would have its marks, which keeps columns aligned;
// S prints a plus, even for zero. Leading marks float next to the number or its currency. FM
// removes the blanks but not the plus of S. A value that does not fit fills the sign column as
// well.
TEST(NumberModel, SignElements) {
    const Case cases[] = {
        {"999MI", "-5", "  5-"},
        {"999MI", "5", "  5 "},
        {"999MI", "0", "  0 "},
        {"999PR", "-5", "  <5>"},
        {"999PR", "5", "   5 "},
        {"$999PR", "-5", "  <$5>"},
        {"S999", "5", "  +5"},
        {"S999", "-5", "  -5"},
        {"S999", "0", "  +0"},
        {"999S", "5", "  5+"},
        {"999S", "-5", "  5-"},
        {"S9.99", "-.5", " -.50"},
        {"S$999", "5", "  +$5"},
        {"FM999MI", "-5", "5-"},
        {"FM999MI", "5", "5"},
        {"FM999PR", "-5", "<5>"},
        {"FM999PR", "5", "5"},
        {"FMS999", "5", "+5"},
        {"999MI", "1000", "####"},
    };
    check(cases, std::size(cases));
}

// B blanks the field when the rounded value is zero, so .3 under B999 is blank, and with FM
// nothing is left at all. FM drops trailing zeros of the fraction only down to the model's last 0
// there: 1.5 is "1.50" under 9.009 but "1.5" under 9.09, and the point stays in "1.". V multiplies
// by ten for each digit after it: -1.235 under 99V99 is -123.5, rounded to -124, while 100 becomes
// 10000 and does not fit.
TEST(NumberModel, BlankZeroFillModeAndScale) {
    const Case cases[] = {
        {"B999", "0", "    "},
        {"B999", ".3", "    "},
        {"B9.99", "0", "     "},
        {"B999", "5", "   5"},
        {"B0.99", ".5", "  .50"},
        {"B0999", "5", " 0005"},
        {"FMB999", "0", ""},
        {"FM999", "5", "5"},
        {"FM999", "0", "0"},
        {"FM999", "-5", "-5"},
        {"FM999.99", "1.5", "1.5"},
        {"FM999.99", "1", "1."},
        {"FM999.99", "0", "0."},
        {"FM9.99", ".5", ".5"},
        {"FM90.99", ".5", "0.5"},
        {"FM9.90", "1.5", "1.50"},
        {"FM9.09", "1.5", "1.5"},
        {"FM9.009", "1.5", "1.50"},
        {"FM9.0099", "1.5", "1.50"},
        {"FM$9,999.99", "1234", "$1,234."},
        {"FM9,999", "5", "5"},
        {"FM999", "1000", "####"},
        {"99V99", "1.234", "  123"},
        {"99V99", "-1.235", " -124"},
        {"99V99", "100", "#####"},
        {"V99", ".5", " 50"},
        {"9V", "3", " 3"},
        {"FM99V99", "1", "100"},
    };
    check(cases, std::size(cases));
}

// The mantissa has one digit before the point even if the model has more, so 99.9EEEE only gains a
// blank. A mantissa that rounds up to ten is shifted: 9.999 becomes 1.00E+01. A three-digit
// exponent uses up the sign column: 1e100 just fits the nine columns of 9.99EEEE, its negative
// needs ten and turns to '#', and 99.99EEEE has the room.
TEST(NumberModel, Scientific) {
    const Case cases[] = {
        {"9.99EEEE", "1234", " 1.23E+03"},
        {"9.99EEEE", "-1234", "-1.23E+03"},
        {"9.99eeee", "1234", " 1.23e+03"},
        {"9.99EEEE", ".000456", " 4.56E-04"},
        {"9.99EEEE", "9.999", " 1.00E+01"},
        {"9.99EEEE", "0", " 0.00E+00"},
        {"9EEEE", "5", " 5E+00"},
        {"9.EEEE", "55", " 6.E+01"},
        {"99.9EEEE", "1234", "  1.2E+03"},
        {"9.99EEEE", "1e100", "1.00E+100"},
        {"9.99EEEE", "-1e100", "#########"},
        {"99.99EEEE", "-1e100", "-1.00E+100"},
        {"9.99EEEE", "1.5e-120", "1.50E-120"},
        {"9.99EEEEMI", "-1234", "1.23E+03-"},
        {"9.99EEEEPR", "-1234", "<1.23E+03>"},
        {"FM9.99EEEE", "1234", "1.23E+03"},
        {"9.9999999999999999999999999999999999999999EEEE", "1",
         " 1.0000000000000000000000000000000000000000E+00"},
    };
    check(cases, std::size(cases));
}

TEST(NumberModel, RomanNumerals) {
    const Case cases[] = {
        {"RN", "1", "              I"},
        {"RN", "4", "             IV"},
        {"RN", "1994", "        MCMXCIV"},
        {"RN", "3999", "      MMMCMXCIX"},
        {"RN", "3888", "MMMDCCCLXXXVIII"},
        {"rn", "1994", "        mcmxciv"},
        {"RN", "2.5", "            III"},
        {"RN", "0", "###############"},
        {"RN", ".4", "###############"},
        {"RN", "-5", "###############"},
        {"RN", "4000", "###############"},
        {"RN", "3999.5", "###############"},
        {"RN", "1e100", "###############"},
        {"FMRN", "1994", "MCMXCIV"},
        {"FMrn", "14", "xiv"},
    };
    check(cases, std::size(cases));
}

// The value is rounded to a whole number first: 254.5 prints FF, and -.4 prints 0 although -1
// cannot be shown. One leading column is reserved as in decimal models, so XX gives " FF". The
// last two values are the largest 64-bit number and one far beyond it, so a conversion through a
// 64-bit integer would not do.
TEST(NumberModel, Hexadecimal) {
    const Case cases[] = {
        {"XX", "255", " FF"},
        {"xxxx", "255", "   ff"},
        {"0XXX", "255", " 00FF"},
        {"XXXX", "0", "    0"},
        {"XX", "254.5", " FF"},
        {"XX", "254.4", " FE"},
        {"XX", "256", "###"},
        {"XX", "-1", "###"},
        {"XX", "-.4", "  0"},
        {"FMXXXX", "4096", "1000"},
        {"XXXXXXXXXXXXXXXX", "18446744073709551615", " FFFFFFFFFFFFFFFF"},
        {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "1e38", "  4B3B4CA85A86C47A098A224000000000"},
    };
    check(cases, std::size(cases));
}

// TM prints without padding and changes to an exponent only for long values such as 1e100. TME
// uses one throughout, with at least two exponent digits and a mantissa trimmed of trailing zeros;
// lower case in the model gives a lower-case e.
TEST(NumberModel, TextMinimum) {
    const Case cases[] = {
        {"TM", "1234.5", "1234.5"},
        {"TM9", "-.5", "-.5"},
        {"tm", "0", "0"},
        {"TME", "1234.5", "1.2345E+03"},
        {"tme", "-.001", "-1e-03"},
        {"TME", "0", "0E+00"},
        {"TM", "1e100", "1E+100"},
    };
    check(cases, std::size(cases));
}

TEST(NumberModel, FormatReportsBadArgumentsAndSmallBuffers) {
    Format f;
    ASSERT_EQ(znum::numParseFormat("9,999.99", f), Status::ok);
    char buf[4];
    // Starts at a value no call should leave behind, so the check for 0 proves that a failed
    // format resets the length.
    size_t len = 99;
    EXPECT_EQ(znum::numFormat(num("1234"), f, Settings{}, buf, sizeof buf, &len), Status::bufferTooSmall);
    EXPECT_EQ(len, 0u);
    char big[16];
    // A default Number is not zero but an invalid number, and a default Format is not a usable
    // model. Each has its own status.
    EXPECT_EQ(znum::numFormat(Number{}, f, Settings{}, big, sizeof big, &len), Status::badNumber);
    EXPECT_EQ(znum::numFormat(num("1"), Format{}, Settings{}, big, sizeof big, &len), Status::badFormat);
    ASSERT_EQ(znum::numFormat(num("1234"), f, Settings{}, big, sizeof big, &len), Status::ok);
    // The length leaves out the terminator: nine characters including the leading blank, so a
    // buffer needs ten bytes.
    EXPECT_EQ(len, 9u);
    EXPECT_STREQ(big, " 1,234.00");
}

struct ReadCase {
    const char* model;
    const char* text;
    const char* value;   // nullptr: refused
};

// Holds numCheckWithFormat to the same verdict as the reading itself: 1 where a value comes back,
// 0 where the text is refused. An ASSERT here ends only this table; the calling test goes on.
void checkRead(const ReadCase* cases, size_t n, const Settings& s = Settings{}) {
    for (size_t i = 0; i < n; ++i) {
        const ReadCase& c = cases[i];
        Format f;
        ASSERT_EQ(znum::numParseFormat(c.model, f), Status::ok) << c.model;
        Number v;
        Status st = znum::numParseWithFormat(c.text, &f, s, v);
        if (c.value == nullptr) {
            EXPECT_EQ(st, Status::badText) << "model '" << c.model << "' text '" << c.text << "'";
            EXPECT_EQ(znum::numCheckWithFormat(c.text, f, s), 0) << c.model << " / " << c.text;
        } else {
            ASSERT_EQ(st, Status::ok) << "model '" << c.model << "' text '" << c.text << "'";
            EXPECT_EQ(znum::numToString(v), c.value) << "model '" << c.model << "' text '" << c.text << "'";
            EXPECT_EQ(znum::numCheckWithFormat(c.text, f, s), 1) << c.model << " / " << c.text;
        }
    }
}

TEST(NumberModel, ReadsTextInTheModelsShape) {
    // Reading is looser than printing in layout but strict in digits. Missing digits, currency and
    // group marks are accepted, groups may even fall as in 1,2,3, and the sign may stand on either
    // side of the dollar. Extra digits are refused, not rounded: 1.234 does not read under 999.99.
    // V divides back, so 123 under 99V99 is 1.23. Blank text is zero only with B. Roman numerals
    // must be in standard form, so IIII is refused.
    const ReadCase cases[] = {
        {"999.99", "123.45", "123.45"},
        {"999.99", "  -1.5 ", "-1.5"},
        {"999.99", "+7", "7"},
        {"999.99", "1234", nullptr},
        {"999.99", "1.234", nullptr},
        {"999.99", "", nullptr},
        {"999.99", "abc", nullptr},
        {"999.99", "1e2", nullptr},
        {"999", "1.5", nullptr},
        {"0009", "0012", "12"},
        {"$9,999.99", "$1,234.50", "1234.5"},
        {"$9,999.99", "1234.5", "1234.5"},
        {"$9,999.99", "-$5", "-5"},
        {"$9,999.99", "$-5", "-5"},
        {"$9,999.99", "1,2,3", "123"},
        {"$9,999.99", ",123", nullptr},
        {"9999", "1,234", nullptr},
        {"999MI", "5-", "-5"},
        {"999MI", "5", "5"},
        {"999PR", "<5>", "-5"},
        {"999PR", " 5 ", "5"},
        {"999PR", "<5", nullptr},
        {"S999", "+5", "5"},
        {"S999", "-5", "-5"},
        {"999S", "5-", "-5"},
        {"9.99EEEE", "1.23E+03", "1230"},
        {"9.99EEEE", "-4.5e-2", "-.045"},
        {"9.99EEEE", "1.23E", nullptr},
        {"99V99", "123", "1.23"},
        {"99V99", "12345", nullptr},
        {"9999C", "12USD", "12"},
        {"L999", "$12", "12"},
        {"B999", "", "0"},
        {"B999", "   ", "0"},
        {"XXXX", "ff", "255"},
        {"XXXX", " 1A2B ", "6699"},
        {"XX", "FFF", nullptr},
        {"XX", "G1", nullptr},
        {"RN", "MCMXCIV", "1994"},
        {"RN", " mcmxciv ", "1994"},
        {"RN", "IIII", nullptr},
        {"RN", "IXI", nullptr},
        {"RN", "VX", nullptr},
        {"RN", "", nullptr},
        {"TM", " 1.5e3 ", "1500"},
        {"TM", "1.5x", nullptr},
    };
    checkRead(cases, std::size(cases));
    // With '.' as the group mark and ',' as the decimal, "1,5" is one and a half, and the default
    // style 1,234.5 is refused because a group mark follows the decimal.
    const ReadCase session[] = {
        {"9G999D99", "1.234,5", "1234.5"},
        {"9G999D99", "1,5", "1.5"},
        {"9G999D99", "1,234.5", nullptr},
        {"L9G999", "EUR 1.234", "1234"},
    };
    checkRead(session, std::size(session), european());
    Number v;
    // A null format reads the text as a plain number, ignoring blanks around it.
    ASSERT_EQ(znum::numParseWithFormat("  42 ", nullptr, Settings{}, v), Status::ok);
    EXPECT_EQ(znum::numToString(v), "42");
}

// The texts are compared, not the values, since printing rounds: 12.345 under 9999.99 prints
// 12.35, reads back as 12.35 and prints the same again. Pairs that cannot be shown, such as -1 in
// hexadecimal or 0 in Roman numerals, are skipped.
TEST(NumberModel, WhatAModelPrintsReadsBackAsTheRoundedValue) {
    const char* models[] = {"9999.99", "$9,999.99", "S9,999.99", "9999.99MI", "9999.99PR", "9999.99S",
                            "09999.99", "9.9999EEEE", "FM9,999.99", "99V99", "XXXX", "RN", "L9G999D99", "TM"};
    const char* values[] = {"0", "1", "-1", "12.345", "-12.345", "999.5", "1234.56", "-1234.56", ".01", "4095"};
    for (const char* m : models) {
        Format f;
        ASSERT_EQ(znum::numParseFormat(m, f), Status::ok) << m;
        for (const char* v : values) {
            std::string printed = znum::numFormatToString(num(v), f);
            if (printed.find('#') != std::string::npos) continue;   // does not fit this model
            Number back;
            ASSERT_EQ(znum::numParseWithFormat(printed, &f, Settings{}, back), Status::ok)
                << "model '" << m << "' printed '" << printed << "'";
            // Reading the print again and printing it gives the same text.
            EXPECT_EQ(znum::numFormatToString(back, f), printed) << "model '" << m << "' value " << v;
        }
    }
}

TEST(NumberModel, EveryShortModelEitherFailsOrKeepsItsWidth) {
    // All models of up to three elements drawn from the element letters:
    // none may crash, and a compiled non-FM model prints exactly its width.
    const char alphabet[] = "90,.$BSMIPREVXLCUGDFTN";
    // The terminator is not a letter; counting it would cut models short.
    const size_t letters = sizeof alphabet - 1;
    const char* values[] = {"0", "-1", "7.25", "-123456", "1e-5", "1e100"};
    Number nums[std::size(values)];
    // The values are parsed once up front, because they are used again for each compiled model.
    for (size_t v = 0; v < std::size(values); ++v) nums[v] = num(values[v]);
    char model[4] = {};
    size_t compiled = 0;
    for (size_t len = 1; len <= 3; ++len) {
        size_t total = 1;
        for (size_t k = 0; k < len; ++k) total *= letters;
        // `code` is read as a number in base `letters`, lowest digit first, so counting from 0 to
        // total - 1 visits each combination of this length once. With two letters, code 1 gives
        // "09": index 1, then index 0.
        for (size_t code = 0; code < total; ++code) {
            size_t c = code;
            for (size_t k = 0; k < len; ++k, c /= letters) model[k] = alphabet[c % letters];
            model[len] = '\0';
            Format f;
            if (znum::numParseFormat(model, f) != Status::ok) continue;
            ++compiled;
            int width = znum::numFormatWidth(f);
            ASSERT_GT(width, 0) << model;
            for (const Number& n : nums) {
                char out[128];
                size_t outLen = 0;
                // A value that does not fit is not an error: the call still returns ok, with the
                // field filled with '#'.
                ASSERT_EQ(znum::numFormat(n, f, Settings{}, out, sizeof out, &outLen), Status::ok) << model;
                // Fails if the text is not terminated at the reported length or holds a zero byte
                // before it.
                ASSERT_EQ(std::strlen(out), outLen);
                if ((f.flags & Format::fillMode) == 0 && f.kind != Format::textMinimum) {
                    EXPECT_EQ(static_cast<int>(outLen), width) << model << " [" << out << "]";
                } else {
                    // Without a fixed width the output is only bounded, by the 64 columns that TM
                    // reports.
                    EXPECT_LE(static_cast<int>(outLen), 64) << model;
                }
            }
        }
    }
    // Refused models are skipped in silence, so without this count a parser that refused
    // everything would pass.
    EXPECT_GT(compiled, 100u);
}

}  // namespace
