// Number format models: the input's first line is a model, the rest a
// number text.  The model is compiled and measured, the text read plainly
// and through the model, and whatever was read formatted back through it.
#include <string>

#include "fuzz_support.h"
#include "platform/number/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = fuzzsupport::textOf(data, size);
    size_t nl = text.find('\n');
    std::string model = text.substr(0, nl);
    std::string value = nl == std::string::npos ? "-1234.5678" : text.substr(nl + 1);
    znum::Format f;
    znum::Number n;
    if (znum::numFromText(value, n) != znum::Status::ok)
        n = znum::numZero();
    char plain[64];
    znum::numToText(n, 20, plain, sizeof plain);
    if (znum::numParseFormat(model, f) != znum::Status::ok)
        return 0;
    znum::numFormatWidth(f);
    char out[512];
    size_t length = 0;
    znum::numFormat(n, f, znum::Settings{}, out, sizeof out, &length);
    znum::Number back;
    if (znum::numParseWithFormat(std::string_view(out, length), &f, znum::Settings{}, back) == znum::Status::ok)
        znum::numFormat(back, f, znum::Settings{}, out, sizeof out, &length);
    znum::numParseWithFormat(value, &f, znum::Settings{}, back);
    return 0;
}
