// The Kavel parser: an anonymous block, or a stored unit's source (the text
// after CREATE [OR REPLACE]) read as the kind its first word names.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/kavel/kvlint.h"
#include "fuzz_support.h"

namespace {

using zeng::kavel::UnitKind;

// Folds no more than the first 32 bytes and trims afterwards, so leading white space uses up that
// window: after 32 blanks the result is empty and kindOf answers anonymous.
std::string leadingWords(const std::string &text)
{
    std::string out;
    for (char c : text.substr(0, 32))
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    size_t start = out.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? "" : out.substr(start);
}

UnitKind kindOf(const std::string &text)
{
    std::string w = leadingWords(text);
    if (w.rfind("PROCEDURE", 0) == 0)
        return UnitKind::procedure;
    if (w.rfind("FUNCTION", 0) == 0)
        return UnitKind::function;
    // Tested before PACKAGE, which is a prefix of it and would otherwise claim every body as a
    // specification.
    if (w.rfind("PACKAGE BODY", 0) == 0)
        return UnitKind::packageBody;
    if (w.rfind("PACKAGE", 0) == 0)
        return UnitKind::packageSpec;
    return UnitKind::anonymous;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built from the full size, so NUL bytes inside the input reach the parser too.
    std::string text(reinterpret_cast<const char *>(data), size);
    std::shared_ptr<zeng::kavel::Source> src;
    zeng::Diag d;
    if (zeng::kavel::makeSource(text, src, d) != zeng::kOk)
        return 0;
    zeng::kavel::Unit unit;
    std::vector<zeng::kavel::CompileError> errors;
    UnitKind kind = kindOf(text);
    if (kind == UnitKind::anonymous)
        zeng::kavel::parseAnonymous(src, unit, errors);
    else
        zeng::kavel::parseStored(src, 0, kind, unit, errors);
    return 0;
}
