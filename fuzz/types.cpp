// Object types: the input is one or more type definitions (each the rest of
// a CREATE TYPE statement, parted by lines that hold only "/"), created in
// turn on a fresh database by a client session and each described after it
// is made, so that the engine's reader of type definitions and the client's
// listing of a type (its notes, attributes, nested object attributes down
// to the DESCRIBE depth, collections and methods) meet every shape of
// definition.
#include <string>
#include <vector>

#include "fuzz_database.h"

namespace {

constexpr size_t kMostTypes = 8;

std::vector<std::string> definitions(const std::string &text)
{
    std::vector<std::string> out;
    std::string current;
    size_t at = 0;
    while (at <= text.size() && out.size() < kMostTypes) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (line == "/" || line == "/\r") {
            out.push_back(current);
            current.clear();
        } else {
            current += line + "\n";
        }
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    if (!current.empty() && out.size() < kMostTypes)
        out.push_back(current);
    return out;
}

// The name a definition gives its type: its first word ("BODY" skipped, for
// a type body), up to the white space, parenthesis or semicolon after it.
std::string typeName(const std::string &definition)
{
    auto word = [&](size_t from, size_t *end) {
        size_t b = definition.find_first_not_of(" \t\r\n", from);
        if (b == std::string::npos) {
            *end = definition.size();
            return std::string();
        }
        size_t e = definition.find_first_of(" \t\r\n(;", b);
        *end = e == std::string::npos ? definition.size() : e;
        return definition.substr(b, *end - b);
    };
    size_t end = 0;
    std::string first = word(0, &end);
    if (first.size() == 4 && (first[0] | 0x20) == 'b' && (first[1] | 0x20) == 'o' && (first[2] | 0x20) == 'd' &&
        (first[3] | 0x20) == 'y')
        first = word(end, &end);
    return first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string from = fuzzsupport::templateDatabase("types", "");
    std::string text = fuzzsupport::textOf(data, size);
    if (!fuzzsupport::freshCopy(from, "work"))
        return 0;
    std::string script = fuzzsupport::logonLine("work") + "set describe depth 4 linenum on indent on\n";
    for (const std::string &d : definitions(text)) {
        script += "create or replace type " + d + "/\n";
        std::string name = typeName(d);
        if (!name.empty())
            script += "describe " + name + "\n";
    }
    fuzzsupport::runOnFreshInstance(script);
    return 0;
}
