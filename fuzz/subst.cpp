// The substitution pass over one line with two variables defined, then the
// scan that lists the undefined names; an undefined reference prompts, and
// the prompt meets the end of input.
#include "driver/vqlpp.h"
#include "fuzz_support.h"
#include "state/vqlvar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = fuzzsupport::textOf(data, size);
    ClientContext *ctx = fuzzsupport::bareInstance();
    if (ctx == nullptr)
        return 0;
    static int primaryMarker = 0;
    ctx->primaryInput.kind = INPUT_FILE;
    ctx->primaryInput.file = &primaryMarker;
    vqldf1(ctx, "x", "file");
    vqldf1(ctx, "long_name", "a value with &x inside");
    // A small output and a large one: the overflow roads and the plain one.
    for (int32_t room : {16, 3000}) {
        std::string out(static_cast<size_t>(room) + 1, '\0');
        uint32_t emptyOk = 0, aborted = 0;
        vqlpp(ctx, text.c_str(), static_cast<int32_t>(text.size()), out.data(), room, &emptyOk, &aborted);
    }
    UndefinedName *names = nullptr;
    vqlppname(ctx, text.c_str(), static_cast<int32_t>(text.size()), &names);
    vqlppnamefree(ctx, &names);
    vqlcex(ctx, 1);
    return 0;
}
