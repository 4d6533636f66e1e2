/*
** The destination table's name as the copy engine's statements take it.
** The command keeps the name as typed (upper-cased, quoted parts with their
** quotes); every statement gets each dotted part in double quotes, a bare
** part only when it is an identifier, so that no name can end a statement
** early or change what it does.
*/
#include <cstring>

#include "copy/vqlcpy.h"

namespace {

bool letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

bool identifierByte(unsigned char c)
{
    return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

struct Writer {
    char *out;
    uint32_t size;
    uint32_t used = 0;
    bool room = true;
    void put(char c)
    {
        if (used + 1 >= size) {
            room = false;
            return;
        }
        out[used++] = c;
    }
};

} // namespace

uint32_t cpyqtn(const char *tableName, char *out, uint32_t size)
{
    if (tableName == nullptr || out == nullptr || size == 0)
        return 0;
    Writer w{out, size};
    const char *p = tableName;
    for (;;) {
        w.put('"');
        if (*p == '"') {
            const char *close = std::strchr(p + 1, '"');
            if (close == nullptr || close == p + 1)
                return 0;
            for (const char *c = p + 1; c < close; ++c)
                w.put(*c);
            p = close + 1;
        } else {
            const char *start = p;
            if (!letter(static_cast<unsigned char>(*p)))
                return 0;
            for (; *p != '\0' && *p != '.'; ++p) {
                auto c = static_cast<unsigned char>(*p);
                if (!identifierByte(c))
                    return 0;
                w.put(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : *p);
            }
            if (p == start)
                return 0;
        }
        w.put('"');
        if (*p == '\0')
            break;
        if (*p != '.')
            return 0;
        ++p;
        w.put('.');
    }
    if (!w.room)
        return 0;
    out[w.used] = '\0';
    return w.used;
}
