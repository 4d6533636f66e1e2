// Date format models: the input's first line is a model, the rest a date
// text.  The model is compiled and measured, the text read through it, and
// the date read (or a fixed one) formatted back through it.
#include <string>

#include "fuzz_support.h"
#include "platform/date/date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = fuzzsupport::textOf(data, size);
    size_t nl = text.find('\n');
    std::string model = text.substr(0, nl);
    std::string value = nl == std::string::npos ? "" : text.substr(nl + 1);
    zdate::DateModel m;
    if (zdate::dateCompileFormat(model, m) != zdate::Status::ok)
        return 0;
    zdate::dateMaxWidth(m);
    zdate::DateTime now;
    now.year = 2026;
    now.month = 3;
    now.hour = 10;
    now.minute = 20;
    now.second = 30;
    zdate::DateTime read = now;
    zdate::dateParse(m, value, now, read);
    char out[1024];
    size_t length = 0;
    zdate::dateFormat(m, read, out, sizeof out, &length);
    zdate::DateTime again = now;
    if (zdate::dateParse(m, std::string_view(out, length), now, again) == zdate::Status::ok)
        zdate::dateFormat(m, again, out, sizeof out, &length);
    return 0;
}
