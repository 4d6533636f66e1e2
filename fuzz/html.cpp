// The HTML writer: the first line of the input is the rest of a SET MARKUP
// HTML ON command (ENTMAP, PREFORMAT, TABLE, HEAD and the rest), the next
// lines (at most three) are cell texts; they are selected back as three
// rows of three columns, so that the first row takes the road with headings
// and the later ones the road of plain rows, and every byte of a cell meets
// the entity mapping and the shaping of the cell.
#include <string>
#include <vector>

#include "fuzz_database.h"

namespace {

constexpr size_t kCells = 3;

// A string literal of the text, its quotes doubled.
std::string literal(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string from = fuzzsupport::templateDatabase("html", "");
    (void)from;
    std::string text = fuzzsupport::textOf(data, size);
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < kCells + 1) {
        size_t nl = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    lines.resize(kCells + 1);
    std::string script = fuzzsupport::logonLine("html") + "set markup html on " + lines[0] + "\n";
    for (size_t i = 1; i <= kCells; ++i)
        script += "variable c" + std::to_string(i) + " varchar2(4000) = " + literal(lines[i]) + "\n";
    script += "select :c1 a, :c2 b, :c3 c from dual union all select :c3, :c1, :c2 from dual "
              "union all select :c2, :c3, :c1 from dual;\n";
    fuzzsupport::runOnFreshInstance(script);
    return 0;
}
