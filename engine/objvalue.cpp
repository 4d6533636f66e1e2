// The stored form of objects, collections and REFs; see objvalue.h.  A
// decoder never reads past its bytes: a value that does not parse whole is
// no value.
#include "engine/objvalue.h"

#include <cstring>

namespace zeng {
namespace {

// Encoders append to a string through the put helpers, and decoders walk a view through Reader,
// whose failure flag stays set so several reads can share one test. encodedHeader is the gate for
// both decoders: it checks the mark and kind, and each decoder then starts its own Reader at the
// body. The output is reset first and filled as parsing goes, so after a false return it may hold
// a partial value and must not be used.
constexpr size_t kHeader = 6;   // 'Z', kind, type

void putU32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
// Zero still writes one byte.
void putVarint(std::string& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (v);
}

struct Reader {
    std::string_view b;
    size_t at = 0;
    bool ok = true;

    uint8_t byte() {
        if (at >= b.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(b[at++]);
    }
    uint64_t fixed(int bytes) {
        uint64_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | byte();
        return v;
    }
    uint64_t varint() {
        uint64_t v = 0;
        // The shift must stay below 64, so a tenth byte that still asks for another fails.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t x = byte();
            v |= static_cast<uint64_t>(x & 0x7f) << shift;
            if (!(x & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    std::string take(uint64_t n) {
        // Comparing with the bytes left, not at + n, keeps a huge varint length from wrapping
        // round.
        if (n > b.size() - at || at > b.size()) {
            ok = false;
            return {};
        }
        std::string s(b.substr(at, static_cast<size_t>(n)));
        at += static_cast<size_t>(n);
        return s;
    }
};

void putElem(std::string& out, const ObjElem& e) {
    out.push_back(static_cast<char>(e.tag));
    switch (e.tag) {
    case ElemTag::null: break;
    case ElemTag::number:
        out.push_back(static_cast<char>(e.bytes.size()));
        out += e.bytes;
        break;
    case ElemTag::text:
    case ElemTag::binary:
    case ElemTag::nested:
        putVarint(out, e.bytes.size());
        out += e.bytes;
        break;
    case ElemTag::real: {
        uint64_t bits = 0;
        std::memcpy(&bits, &e.d, sizeof bits);
        putU32(out, static_cast<uint32_t>(bits >> 32));
        putU32(out, static_cast<uint32_t>(bits));
        break;
    }
    }
}

bool readElem(Reader& r, ObjElem& e) {
    uint8_t tag = r.byte();
    // At the end of input byte() returns 0, which is also the NULL tag, so ok must be tested as
    // well.
    if (!r.ok || tag > static_cast<uint8_t>(ElemTag::nested)) return false;
    e = ObjElem{};
    e.tag = static_cast<ElemTag>(tag);
    switch (e.tag) {
    case ElemTag::null: break;
    case ElemTag::number: e.bytes = r.take(r.byte()); break;
    case ElemTag::text:
    case ElemTag::binary:
    case ElemTag::nested: e.bytes = r.take(r.varint()); break;
    case ElemTag::real: {
        uint64_t bits = r.fixed(8);
        std::memcpy(&e.d, &bits, sizeof bits);
        break;
    }
    }
    return r.ok;
}

}  // namespace

bool encodedHeader(std::string_view bytes, char& kind, uint32_t& typeId) {
    if (bytes.size() < kHeader || bytes[0] != 'Z') return false;
    kind = bytes[1];
    if (kind != 'O' && kind != 'C' && kind != 'R') return false;
    Reader r{bytes, 2};
    typeId = static_cast<uint32_t>(r.fixed(4));
    return r.ok;
}

std::string encodeValue(const ObjValue& v) {
    std::string out;
    out.push_back('Z');
    out.push_back(v.kind);
    putU32(out, v.typeId);
    if (v.kind == 'O') {
        // The count's width depends on the kind and must match what decodeValue reads.
        out.push_back(static_cast<char>((v.elems.size() >> 8) & 0xff));
        out.push_back(static_cast<char>(v.elems.size() & 0xff));
    } else {
        putU32(out, static_cast<uint32_t>(v.elems.size()));
    }
    for (const auto& e : v.elems) putElem(out, e);
    return out;
}

bool decodeValue(std::string_view bytes, ObjValue& out) {
    out = ObjValue{};
    char kind = 0;
    if (!encodedHeader(bytes, kind, out.typeId) || kind == 'R') return false;
    out.kind = kind;
    Reader r{bytes, kHeader};
    uint64_t count = kind == 'O' ? r.fixed(2) : r.fixed(4);
    // Checked before the resize, so a short value claiming four billion elements cannot force a
    // huge allocation.
    if (!r.ok || count > bytes.size()) return false;   // every element takes a byte at least
    out.elems.resize(static_cast<size_t>(count));
    for (auto& e : out.elems)
        if (!readElem(r, e)) return false;
    // Bytes left over after the last element make the whole value invalid.
    return r.at == bytes.size();
}

std::string encodeRef(const RefValue& ref) {
    std::string out;
    out.push_back('Z');
    out.push_back('R');
    putU32(out, ref.typeId);
    putU32(out, ref.table);
    // Unsigned, so the shifts carry the sign bits plainly: -1 is written as eight FF bytes and
    // decodes to -1.
    auto row = static_cast<uint64_t>(ref.rowid);
    putU32(out, static_cast<uint32_t>(row >> 32));
    putU32(out, static_cast<uint32_t>(row));
    return out;
}

bool decodeRef(std::string_view bytes, RefValue& out) {
    out = RefValue{};
    char kind = 0;
    // The body is exactly table (4) and rowid (8), 18 bytes in all, so the reads below cannot run
    // short.
    if (!encodedHeader(bytes, kind, out.typeId) || kind != 'R' || bytes.size() != kHeader + 12) return false;
    Reader r{bytes, kHeader};
    out.table = static_cast<uint32_t>(r.fixed(4));
    out.rowid = static_cast<int64_t>(r.fixed(8));
    return r.ok;
}

}  // namespace zeng
