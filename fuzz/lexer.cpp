// The client's lexical scanner: every token reader walked over the whole
// input as a command handler walks its operands, the field splitter, the
// name-component reader, the FORMAT operand check and the WITH FUNCTION
// detector line by line.
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "fuzz_support.h"

namespace {

using Reader = void (*)(ClientContext *, const char *, char **, uint32_t *, int);

void walk(ClientContext *ctx, Reader reader, const char *text, int fold)
{
    const char *at = text;
    for (int i = 0; i < 64 && *at != '\0'; ++i) {
        char *token = nullptr;
        uint32_t length = 0;
        // The readers do not report the white space they skip: skip it
        // the same way first, as a command handler does.
        at = vqlwsk(ctx, at);
        reader(ctx, at, &token, &length, fold);
        if (token == nullptr) {
            if (*at == '\0')
                break;
            ++at;   // an ASCII delimiter: step over it
            continue;
        }
        vqlfre(ctx, token);
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = fuzzsupport::textOf(data, size);
    ClientContext *ctx = fuzzsupport::bareInstance();
    if (ctx == nullptr)
        return 0;
    const char *t = text.c_str();
    walk(ctx, vqltkn, t, 1);
    walk(ctx, vqltkn2, t, 0);
    walk(ctx, vqltkn3, t, 1);
    const char *at = t;
    for (int i = 0; i < 64 && *at != '\0'; ++i) {
        char *copy = nullptr;
        uint32_t length = 0;
        const char *next = vqltknchr(ctx, at, &copy, &length, ',');
        if (copy != nullptr)
            vqlfre(ctx, copy);
        at = next == at ? at + 1 : next;
    }
    char buffer[31];
    uint32_t offset = 0;
    for (int i = 0; i < 8; ++i) {
        uint32_t room = sizeof buffer;
        int quoted = 0, quoteSeen = 0;
        int r = vqlnsym(ctx, buffer, &room, t, offset, &quoted, &quoteSeen);
        if (r <= 0)
            break;
        offset += static_cast<uint32_t>(r);
    }
    vqlvfm(ctx, t);
    vqltknmemcmp(ctx, t, "select", static_cast<uint32_t>(text.size() < 6 ? text.size() : 6));
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        vqlscankvl(ctx, line.c_str());
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    vqlcex(ctx, 1);
    return 0;
}
