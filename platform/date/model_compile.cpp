// Compiling a date format model: the element table, the scan of a model text
// into items (elements with their letter case and the FM / FX state at that
// point, literal runs), and the widest text a model can produce.
#include "platform/date/date.h"

#include "platform/date/model_internal.h"

namespace zdate {

namespace {

// Longer names stand before their prefixes only for readability: the match
// keeps the longest hit wherever it stands.
constexpr ElementInfo kElements[] = {
    {"AD", kAD, 2, true},      {"BC", kBC, 2, true},       {"AM", kAM, 2, true},
    {"PM", kPM, 2, true},      {"CC", kCC, 2, false},      {"DAY", kDAY, 9, true},
    {"DDD", kDDD, 3, true},    {"DD", kDD, 2, true},       {"DY", kDY, 3, true},
    {"D", kD, 1, true},        {"FF", kFF, 6, true},       {"FM", kFM, 0, true},
    {"FX", kFX, 0, true},      {"HH12", kHH12, 2, true},   {"HH24", kHH24, 2, true},
    {"HH", kHH, 2, true},      {"IW", kIW, 2, false},      {"IYYY", kIYYY, 4, false},
    {"J", kJ, 7, true},        {"MI", kMI, 2, true},       {"MM", kMM, 2, true},
    {"MONTH", kMONTH, 9, true}, {"MON", kMON, 3, true},    {"Q", kQ, 1, false},
    {"RM", kRM, 4, true},      {"RRRR", kRRRR, 4, true},   {"RR", kRR, 2, true},
    {"SSSSS", kSSSSS, 5, true}, {"SS", kSS, 2, true},      {"TZH", kTZH, 3, true},
    {"TZM", kTZM, 2, true},    {"TZR", kTZR, 6, true},     {"TZD", kTZD, 7, true},
    {"WW", kWW, 2, false},     {"W", kW, 1, false},        {"YYYY", kYYYY, 4, true},
    {"YYY", kYYY, 3, true},    {"YY", kYY, 2, true},       {"Y", kY, 1, true},
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Looks only at the first two characters as written: "month" is lower, "Month" capitalised,
// "MONTH" upper, and "MOnth" also counts as upper. A one-letter name is either lower or upper.
LetterCase caseOf(std::string_view written) {
    if (isLower(written[0])) return kLower;
    if (written.size() > 1 && isLower(written[1])) return kCapitalised;
    return kUpper;
}

bool addItem(DateModel& m, const ModelItem& item) {
    if (m.itemCount >= kMaxModelItems) return false;
    m.items[m.itemCount++] = item;
    return true;
}

}  // namespace

// Indexed by month - 1. The names must stay upper case, since putName lowers a letter by plain
// arithmetic, and must differ in their first three letters, which serve as the MON form. The
// extern declaration in model_internal.h gives these const arrays external linkage.
const std::string_view kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                          "MAY",     "JUNE",     "JULY",      "AUGUST",
                                          "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday stands first to match dayOfWeek, whose result less one is the index.
const std::string_view kDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                       "THURSDAY", "FRIDAY", "SATURDAY"};
// In month order. readRomanMonth tries them in an order of its own, because some numerals are
// prefixes of others.
const std::string_view kRomanMonths[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                           "VII", "VIII", "IX",  "X",  "XI", "XII"};

// An entry has to be longer than the best hit so far, so "HH24:MI" gives HH24 rather than HH. The
// match is greedy and does not look at what remains: "DYYYY" gives DY and leaves YYY.
const ElementInfo* matchElement(std::string_view text) {
    const ElementInfo* best = nullptr;
    for (const ElementInfo& e : kElements) {
        if (e.name.size() > text.size()) continue;
        if (best != nullptr && e.name.size() <= best->name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.name.size() && same; ++i) same = upper(text[i]) == e.name[i];
        if (same) best = &e;
    }
    return best;
}

// A code without an entry, such as a literal's, falls back to the first entry, so callers must
// deal with literals before they ask for a width or a readable flag.
const ElementInfo& elementInfo(Element code) {
    for (const ElementInfo& e : kElements)
        if (e.code == code) return e;
    return kElements[0];
}

// Builds the model in a local copy and assigns out only when the whole format is accepted, so a
// failed call leaves the caller's model as it was.
Status dateCompileFormat(std::string_view format, DateModel& out) {
    if (format.size() > kMaxFormatLength) return Status::formatTooLong;
    DateModel m;
    // The running FM and FX states. Each item takes a copy when it is made, so a modifier affects
    // only the items after it.
    uint8_t fill = 1, exact = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        ModelItem item;
        item.fill = fill;
        item.exact = exact;
        if (c == '"') {
            size_t close = format.find('"', i + 1);
            if (close == std::string_view::npos) return Status::unterminatedQuote;
            size_t n = close - i - 1;
            // An empty pair of quotes adds no item. readItem relies on this when it looks at the
            // first character of a quoted literal.
            if (n > 0) {
                item.kind = kLiteralQuoted;
                item.textOffset = static_cast<uint8_t>(m.textLength);
                item.textLength = static_cast<uint8_t>(n);
                for (size_t k = 0; k < n; ++k) m.text[m.textLength++] = format[i + 1 + k];
                if (!addItem(m, item)) return Status::tooManyItems;
            }
            i = close + 1;
            continue;
        }
        if (isModelPunctuation(c)) {
            size_t n = 1;
            while (i + n < format.size() && isModelPunctuation(format[i + n])) ++n;
            item.kind = kLiteralPunct;
            item.textOffset = static_cast<uint8_t>(m.textLength);
            item.textLength = static_cast<uint8_t>(n);
            for (size_t k = 0; k < n; ++k) m.text[m.textLength++] = format[i + k];
            if (!addItem(m, item)) return Status::tooManyItems;
            i += n;
            continue;
        }
        if (!isLetter(c)) return Status::badCharacter;
        // The rest of the format is passed, not a delimited word, so elements may touch:
        // "YYYYMMDD" splits into YYYY, MM and DD.
        const ElementInfo* e = matchElement(format.substr(i));
        if (e == nullptr) return Status::unknownElement;
        size_t n = e->name.size();
        if (e->code == kFM) {
            // Each FM flips the state and stores no item: in "FMMonth DD, FMYYYY" the month and
            // day are unfilled and the year is filled again.
            fill ^= 1;
        } else if (e->code == kFX) {
            exact ^= 1;
        } else {
            item.kind = e->code;
            item.letterCase = caseOf(format.substr(i, n));
            if (e->code == kFF) {
                item.digits = kDefaultFractionDigits;
                // A digit from 1 to 9 right after FF belongs to the element, so FF3 takes one more
                // character. In "FF0" the 0 is left over and then fails as badCharacter.
                if (i + 2 < format.size() && format[i + 2] >= '1' && format[i + 2] <= '9') {
                    item.digits = static_cast<uint8_t>(format[i + 2] - '0');
                    ++n;
                }
            }
            if (!addItem(m, item)) return Status::tooManyItems;
        }
        i += n;
    }
    // A format that holds only modifiers or empty quotes ends here too, not just an empty one.
    if (m.itemCount == 0) return Status::emptyFormat;
    m.valid = 1;
    out = m;
    return Status::ok;
}

size_t dateMaxWidth(const DateModel& m) {
    if (!m.valid) return 0;
    size_t width = 0;
    // Widths are added as if every element were filled, since FM can only shorten the output. The
    // sum leaves out the NUL, for which dateFormat needs one more byte.
    for (uint16_t k = 0; k < m.itemCount; ++k) {
        const ModelItem& item = m.items[k];
        if (item.kind == kLiteralPunct || item.kind == kLiteralQuoted)
            width += item.textLength;
        else if (item.kind == kFF)
            width += item.digits;
        else
            width += elementInfo(static_cast<Element>(item.kind)).width;
    }
    return width;
}

}  // namespace zdate
