/*
** DynamicText: a growable NUL-terminated text.  Growth adds only the
** caller's reserve as headroom (no doubling): each caller knows how its text
** grows.  A growth that fails leaves the text empty but usable; the old block
** is given back, not leaked.
*/
#include <cstdint>
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"

namespace {

// Keeps a text in one heap block, with capacity counting the terminator's byte as well. Every
// allocation or growth of that block happens in vqlddtapp, on which concatenation and insertion
// are built. Growth may move the block, so a pointer obtained earlier must be replaced by the one
// an append returns.
uint32_t low32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

DynamicText *vqlddtini(ClientContext *ctx)
{
    auto *text = static_cast<DynamicText *>(vqlaloe(ctx, sizeof(DynamicText)));
    if (text != nullptr)
        *text = DynamicText{};
    return text;
}

char *vqlddtapp(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t reserve)
{
    if (text == nullptr || (bytes == nullptr && reserve == 0)) {
        vqlieri(ctx, 2270, 1, 3, low32(text), low32(bytes), reserve);
        return nullptr;
    }
    if (bytes == nullptr && n != 0) {
        vqlieri(ctx, 2271, 1, 1, n);
        return nullptr;
    }

    // Summed in 64 bits, so the total cannot wrap before it is compared.
    uint64_t needed = uint64_t{text->length} + n + 1;
    // The reserve is compared with the whole capacity, not with the room left.
    if (text->data != nullptr && text->capacity >= reserve && text->capacity >= needed) {
        if (n != 0)
            std::memcpy(text->data + text->length, bytes, n);
        text->length += n;
        text->data[text->length] = '\0';
        return text->data;
    }

    // A new text given 5 bytes with reserve 10 gets 16; adding 12 more needs 18, so it grows to
    // 28.
    uint64_t capacity = text->data == nullptr ? uint64_t{reserve} + n + 1 : needed + reserve;
    if (capacity > UINT32_MAX)
        return nullptr; /* cannot be held; the text stays as it was */
    char *block;
    if (text->data == nullptr) {
        text->length = 0;
        block = static_cast<char *>(vqlaloe(ctx, capacity));
    } else {
        // A failed reallocation leaves the old block allocated, so it is freed before the fields
        // are reset and the pointer is lost.
        block = static_cast<char *>(vqlalor(ctx, text->data, capacity));
        if (block == nullptr)
            vqlfre(ctx, text->data);
    }
    if (block == nullptr) {
        *text = DynamicText{};
        return nullptr;
    }
    text->data = block;
    text->capacity = static_cast<uint32_t>(capacity);
    if (n != 0)
        std::memcpy(text->data + text->length, bytes, n);
    text->length += n;
    text->data[text->length] = '\0';
    return text->data;
}

// Reserve 0 means that a growth here adds no headroom. A source without a block gives null and
// leaves dest untouched.
char *vqlddtcat(ClientContext *ctx, DynamicText *dest, const DynamicText *src)
{
    if (src == nullptr || src->data == nullptr)
        return nullptr;
    return vqlddtapp(ctx, dest, src->data, src->length, 0);
}

// Returns the text's own block, not a copy; it is null, with length 0, while nothing has been
// allocated.
char *vqlddtget(ClientContext *, const DynamicText *text, uint32_t *length)
{
    if (text == nullptr) {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    if (length != nullptr)
        *length = text->length;
    return text->data;
}

// Inserts by copying the tail aside, cutting, appending and putting the tail back. "cd" at
// position 2 of "abef" saves "ef", cuts to "ab", then gives "abcd" and "abcdef".
char *vqlddtput(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t position)
{
    if (text == nullptr || position > text->length)
        return nullptr;
    DynamicText *tail = vqlddtini(ctx);
    if (tail == nullptr)
        return nullptr;
    uint32_t tailLength = text->length - position;
    if (tailLength != 0 && vqlddtapp(ctx, tail, text->data + position, tailLength, 0) == nullptr) {
        vqlddtfre(ctx, tail);
        return nullptr;
    }
    vqlddttnc(ctx, text, position);
    char *result = vqlddtapp(ctx, text, bytes, n, n);
    // For an insertion at the very end the tail has no block and vqlddtcat would return null, so
    // the append's result stands.
    if (result != nullptr && tail->data != nullptr)
        result = vqlddtcat(ctx, text, tail);
    vqlddtfre(ctx, tail);
    return result;
}

void vqlddttnc(ClientContext *ctx, DynamicText *text, uint32_t newLength)
{
    if (text == nullptr || newLength > text->capacity) {
        vqlieri(ctx, 2272, 1, 3, low32(text), newLength, text != nullptr ? text->capacity : 0);
        return;
    }
    if (text->data == nullptr) {
        text->length = 0;
        return;
    }
    text->length = newLength;
    text->data[newLength] = '\0';
}

// Frees the structure too, so the text must come from vqlddtini.
void vqlddtfre(ClientContext *ctx, DynamicText *text)
{
    if (text == nullptr)
        return;
    vqlfre(ctx, text->data);
    vqlfre(ctx, text);
}
