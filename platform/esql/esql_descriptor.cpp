// Dynamic descriptors: allocation in one block per array, release, and the
// two readers of a described entry (the null-allowed bit, NUMBER's
// precision and scale).
#include <cstdlib>
#include <cstring>

#include "platform/esql/esql.h"

namespace zesql {

namespace {

template <class T>
T* zeroed(size_t count) {
    return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

}  // namespace

Descriptor* esqlAllocDescriptor(void*, uint32_t columns, uint32_t nameBytes, uint32_t) {
    auto* d = zeroed<Descriptor>(1);
    if (!d) return nullptr;
    d->entries = columns;
    d->capacity = columns;
    d->values = zeroed<void*>(columns);
    d->lengths = zeroed<uint32_t>(columns);
    d->types = zeroed<uint16_t>(columns);
    d->indicators = zeroed<int16_t*>(columns);
    d->names = zeroed<char*>(columns);
    d->nameMax = zeroed<uint16_t>(columns);
    d->nameLengths = zeroed<uint16_t>(columns);
    d->described = zeroed<uint16_t>(columns);
    uint32_t room = nameBytes > 65535 ? 65535 : nameBytes;
    char* names = zeroed<char>(size_t{columns} * (room + 1));
    bool ok = d->values && d->lengths && d->types && d->indicators && d->names && d->nameMax && d->nameLengths &&
              d->described && names;
    if (!ok) {
        std::free(names);
        esqlFreeDescriptor(nullptr, d);
        return nullptr;
    }
    d->names[0] = names;   // also with no columns: the array has one slot
    for (uint32_t i = 0; i < columns; ++i) {
        d->names[i] = names + size_t{i} * (room + 1);
        d->nameMax[i] = static_cast<uint16_t>(room);
    }
    return d;
}

void esqlFreeDescriptor(void*, Descriptor* d) {
    if (!d) return;
    // The names of every entry share the first entry's block.
    if (d->names) std::free(d->names[0]);
    std::free(d->values);
    std::free(d->lengths);
    std::free(d->types);
    std::free(d->indicators);
    std::free(d->names);
    std::free(d->nameMax);
    std::free(d->nameLengths);
    std::free(d->described);
    std::free(d);
}

void esqlNullCheck(void*, uint16_t described, uint16_t* type, int* nullAllowed) {
    if (type) *type = static_cast<uint16_t>(described & ~kNullAllowed);
    if (nullAllowed) *nullAllowed = (described & kNullAllowed) ? 1 : 0;
}

void esqlPrecScale(void*, uint32_t length, int32_t* precision, int32_t* scale) {
    if (precision) *precision = static_cast<int32_t>((length >> 8) & 0xFF);
    if (scale) *scale = static_cast<int8_t>(length & 0xFF);
}

}  // namespace zesql
