// legacyDescribeProcedure over ZDXDescribeAny: the unit is described by
// name (a synonym followed to what it stands for, with every name it
// passes kept, so that a chain that comes back ends), and each argument's
// descriptor becomes one entry of the caller's arrays.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/legacy/legacy_internal.h"

using namespace zlegacy;

namespace {

// Turns the description of one stored unit into entries of parallel arrays that the caller owns.
// The name is split and checked first, then looked up; when a two-part name is not found as a
// whole, its last part is taken for a subprogram of the unit before it. The describe handle is
// held until the arrays are filled, since the descriptors are reached through it. Arguments pass
// through addSubprogram to addEntry, and one fill counter runs across overloads and nested record
// fields. Once the arrays are accepted, the caller's count stays zero until the whole call
// succeeds.
constexpr int32_t kNoSuchUnit = 6564;
constexpr int32_t kPackageOnly = 20000;
constexpr int32_t kNoSuchSubprogram = 20001;
constexpr int32_t kRemote = 20002;
constexpr int32_t kInvalidUnit = 20003;
constexpr int32_t kBadName = 20004;
constexpr int32_t kSynonymLoop = 1775;

// Pads the code to five digits, so 600 gives "ZDL-00600: " before the text.
std::string zdl(int32_t code, const std::string& text) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ZDL-%05d: ", static_cast<int>(code));
    return prefix + text;
}

// The parts of "a[.b[.c]]" split at the dots outside double quotes, and
// the link after an '@' outside them; false for an empty part.
bool splitParts(const std::string& name, std::vector<std::string>& parts, std::string& link) {
    // Quotes stay in the part, so "a.b".c gives the two parts "a.b" (quotes kept) and c. A doubled
    // quote flips the flag twice and so leaves the scan inside the name.
    std::string part;
    bool quoted = false;
    size_t i = 0;
    for (; i < name.size(); ++i) {
        char ch = name[i];
        if (ch == '"') quoted = !quoted;
        if (!quoted && ch == '@') break;
        if (!quoted && ch == '.') {
            if (part.empty()) return false;
            parts.push_back(part);
            part.clear();
            continue;
        }
        part.push_back(ch);
    }
    // An empty name, a trailing dot and a quote left open all end here: after "a." the last part
    // is still empty.
    if (quoted || part.empty()) return false;
    parts.push_back(part);
    if (i < name.size()) link = name.substr(i + 1);
    return true;
}

// A part as the catalogue keeps it: a quoted one without its quotes, a
// bare one in upper case.
std::string stored(const std::string& part) {
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') return part.substr(1, part.size() - 2);
    std::string out = part;
    // Folds ASCII letters only, so other bytes pass unchanged whatever the locale.
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

// "schema"."name", each part quoted, a quote inside doubled.
std::string quotedName(const std::string& schema, const std::string& name) {
    // Quoting keeps the exact case when the name is described again: schema S and name a"b become
    // "S"."a""b".
    auto quote = [](const std::string& t) {
        std::string q = "\"";
        for (char ch : t) {
            if (ch == '"') q.push_back('"');
            q.push_back(ch);
        }
        return q + "\"";
    };
    return schema.empty() ? quote(name) : quote(schema) + "." + quote(name);
}

// The attribute is written straight into v, so T must have the width of that attribute. A failed
// read is not reported; v starts at zero for that case.
template <class T>
T num(LegacyHostArea* a, void* p, uint32_t attr) {
    T v{};
    ZDXAttrGet(p, ZDX_DTYPE_PARAM, &v, nullptr, attr, a->err);
    return v;
}

// The length comes from the call, so the copy does not depend on a terminating NUL. A failed read
// and an absent text both give an empty string.
std::string text(LegacyHostArea* a, void* p, uint32_t attr) {
    const char* t = nullptr;
    uint32_t n = 0;
    if (ZDXAttrGet(p, ZDX_DTYPE_PARAM, &t, &n, attr, a->err) != ZDX_SUCCESS || t == nullptr) return {};
    return std::string(t, n);
}

void* listOf(LegacyHostArea* a, void* p, uint32_t attr) {
    void* l = nullptr;
    if (ZDXAttrGet(p, ZDX_DTYPE_PARAM, &l, nullptr, attr, a->err) != ZDX_SUCCESS) return nullptr;
    return l;
}

// Index k means the same argument in each array. The names form one flat block with
// LEGACY_ARGUMENT_NAME_SIZE bytes per entry, and filled never passes room.
struct Arrays {
    uint16_t *overload, *position, *level;
    char* names;
    uint16_t *nameLength, *dataType;
    uint8_t *hasDefault, *mode;
    uint32_t* size;
    uint16_t *precision, *scale;
    uint8_t* radix;
    uint32_t* spare;
    uint32_t room, filled;
};

// Writes the argument and then, by recursion, its fields, so a record comes directly before its
// contents. When the room is used up, further entries are dropped without an error, and the count
// then equals the room.
void addEntry(LegacyHostArea* a, Arrays& out, void* arg, uint16_t overload, uint16_t position) {
    if (out.filled >= out.room) return;
    const uint32_t k = out.filled++;
    std::string name = text(a, arg, ZDX_ATTR_NAME);
    // Cuts a long name so that its NUL still fits the slot; the copy below takes size() + 1 bytes
    // to include it.
    if (name.size() >= LEGACY_ARGUMENT_NAME_SIZE) name.resize(LEGACY_ARGUMENT_NAME_SIZE - 1);
    std::memcpy(out.names + size_t{k} * LEGACY_ARGUMENT_NAME_SIZE, name.c_str(), name.size() + 1);
    out.nameLength[k] = static_cast<uint16_t>(name.size());
    out.overload[k] = overload;
    out.position[k] = position;
    out.level[k] = num<uint16_t>(a, arg, ZDX_ATTR_LEVEL);
    out.dataType[k] = num<uint16_t>(a, arg, ZDX_ATTR_DATA_TYPE);
    out.hasDefault[k] = num<uint8_t>(a, arg, ZDX_ATTR_HAS_DEFAULT);
    out.mode[k] = static_cast<uint8_t>(num<uint32_t>(a, arg, ZDX_ATTR_IOMODE));
    out.size[k] = num<uint16_t>(a, arg, ZDX_ATTR_DATA_SIZE);
    // With a precision of zero the scale is not read and is entered as 0.
    uint8_t precision = num<uint8_t>(a, arg, ZDX_ATTR_PRECISION);
    out.precision[k] = precision;
    // The scale keeps its sign in the 16 bits: -2 is 0xFFFE, FLOAT's -127 0xFF81.
    const int8_t scale = precision != 0 ? num<int8_t>(a, arg, ZDX_ATTR_SCALE) : 0;
    out.scale[k] = static_cast<uint16_t>(static_cast<int16_t>(scale));
    out.radix[k] = num<uint8_t>(a, arg, ZDX_ATTR_RADIX);
    out.spare[k] = 0;
    // A record's fields follow it.
    if (void* fields = listOf(a, arg, ZDX_ATTR_LIST_ARGUMENTS)) {
        // Fields are numbered from 1 within their record and carry the overload of the outer
        // argument. A field whose descriptor cannot be fetched is skipped, and the others keep
        // their own positions.
        uint16_t count = num<uint16_t>(a, fields, ZDX_ATTR_NUM_PARAMS);
        for (uint32_t i = 1; i <= count; ++i) {
            void* f = nullptr;
            if (ZDXParamGet(fields, ZDX_DTYPE_PARAM, a->err, &f, i) == ZDX_SUCCESS)
                addEntry(a, out, f, overload, static_cast<uint16_t>(i));
        }
    }
}

void addSubprogram(LegacyHostArea* a, Arrays& out, void* sub, uint16_t overload) {
    void* args = listOf(a, sub, ZDX_ATTR_LIST_ARGUMENTS);
    if (args == nullptr) return;
    const bool function = num<uint8_t>(a, sub, ZDX_ATTR_PTYPE) == ZDX_PTYPE_FUNC;
    const uint16_t count = num<uint16_t>(a, args, ZDX_ATTR_NUM_PARAMS);
    // A function's list starts at index 0 with the return value, a procedure's at 1. With a count
    // of 3, a function reads 0 to 2 and a procedure 1 to 3, so position 0 marks the return value.
    const uint32_t first = function ? 0 : 1;
    for (uint32_t i = first; i < first + count; ++i) {
        void* arg = nullptr;
        if (ZDXParamGet(args, ZDX_DTYPE_PARAM, a->err, &arg, i) == ZDX_SUCCESS)
            addEntry(a, out, arg, overload, static_cast<uint16_t>(i));
    }
}

// One describe handle, freed with the object.
struct Describe {
    explicit Describe(LegacyHostArea* a) : a(a) {
        // The status is not looked at here: a handle still null is the sign of failure that
        // describeName tests.
        ZDXHandleAlloc(a->svc, reinterpret_cast<void**>(&handle), ZDX_HTYPE_DESCRIBE, 0, nullptr);
    }
    ~Describe() {
        if (handle != nullptr) ZDXHandleFree(handle, ZDX_HTYPE_DESCRIBE);
    }
    // A copy would free the same handle a second time.
    Describe(const Describe&) = delete;
    Describe& operator=(const Describe&) = delete;
    LegacyHostArea* a;
    ZDXDescribe* handle = nullptr;
};

// Describes `name` into `d`, following synonyms; 0 with the object's
// descriptor, or the error (a name not found gives 4043 unrecorded, so
// that the caller may try the name another way).
int32_t describeName(LegacyHostArea* a, std::unique_ptr<Describe>& d, std::string name, void*& top) {
    // Names are compared as text, and only the first one is in the caller's spelling. For synonyms
    // A and B that point at each other, the visits are A, "S"."B", "S"."A", and the second "S"."B"
    // ends the loop with 1775.
    std::vector<std::string> visited;
    for (;;) {
        for (const auto& v : visited)
            if (v == name) return raise(a, kSynonymLoop, zdl(kSynonymLoop, "looping chain of synonyms"));
        visited.push_back(name);
        // Frees the handle of the synonym before it; the next name was already copied into a
        // string of its own.
        d = std::make_unique<Describe>(a);
        if (d->handle == nullptr) return raise(a, 600, zdl(600, "internal error code, arguments: [describe handle]"));
        if (ZDXDescribeAny(a->svc, a->err, name.data(), static_cast<uint32_t>(name.size()), ZDX_OTYPE_NAME, 1, 0,
                           d->handle) != ZDX_SUCCESS) {
            // The record is read here directly, because failed() would store it as the area's last
            // error.
            int32_t code = 0;
            char message[2048] = "";
            ZDXErrorGet(a->err, 1, nullptr, &code, message, sizeof message, ZDX_HTYPE_ERROR);
            if (code == 4043) return 4043;
            return failed(a);
        }
        if (ZDXAttrGet(d->handle, ZDX_HTYPE_DESCRIBE, &top, nullptr, ZDX_ATTR_PARAM, a->err) != ZDX_SUCCESS)
            return failed(a);
        if (num<uint8_t>(a, top, ZDX_ATTR_PTYPE) != ZDX_PTYPE_SYN) return 0;
        name = quotedName(text(a, top, ZDX_ATTR_SCHEMA_NAME), text(a, top, ZDX_ATTR_NAME));
    }
}

}  // namespace

extern "C" {

// On entry *count is the room of each array in entries, on return the number filled. The unnamed
// parameters are ignored.
int32_t legacyDescribeProcedure(LegacyHostArea* hda, const char* name, uint32_t nameLength, uint32_t, uint32_t,
                                uint32_t, uint32_t, uint16_t* overload, uint16_t* position, uint16_t* level,
                                char* argumentNames, uint16_t* argumentNameLength, uint16_t* dataType,
                                uint8_t* hasDefault, uint8_t* mode, uint32_t* size, uint16_t* precision,
                                uint16_t* scale, uint8_t* radix, uint32_t* spare, uint32_t* count) {
    // Without an area there is nowhere to record an error, so the code is returned alone.
    if (hda == nullptr) return kNotLoggedOn;
    if (count == nullptr || overload == nullptr || position == nullptr || level == nullptr ||
        argumentNames == nullptr || argumentNameLength == nullptr || dataType == nullptr || hasDefault == nullptr || mode == nullptr ||
        size == nullptr || precision == nullptr || scale == nullptr || radix == nullptr || spare == nullptr)
        return raise(hda, kBadName, zdl(kBadName, "the arrays for the arguments are missing"));
    // The room has to be taken from *count before the next statement clears it.
    Arrays out{overload, position, level,     argumentNames, argumentNameLength, dataType, hasDefault, mode, size,
               precision, scale,  radix,      spare,         *count,             0};
    *count = 0;
    std::string whole = name != nullptr ? std::string(name, nameLength) : std::string();
    std::vector<std::string> parts;
    std::string link;
    if (!splitParts(whole, parts, link) || parts.size() > 3)
        return raise(hda, kBadName, zdl(kBadName, "the name " + whole + " cannot be read"));
    // A bare trailing '@' leaves the link empty, hence the look at the last character. A quoted
    // name that ends in '@' has a quote there instead. The split succeeded, so whole is not empty.
    if (!link.empty() || whole.back() == '@')
        return raise(hda, kRemote, zdl(kRemote, whole + " is a remote object and cannot be described"));

    std::unique_ptr<Describe> d;
    void* top = nullptr;
    std::string subprogram;
    // Starting as not found sends a three-part name straight to the second lookup.
    int32_t rc = 4043;
    if (parts.size() <= 2) rc = describeName(hda, d, parts.size() == 1 ? parts[0] : parts[0] + "." + parts[1], top);
    // For p.q the first lookup reads q as an object of schema p; only if that is not found is p
    // described, with Q as the subprogram.
    if (rc == 4043 && parts.size() >= 2) {
        // package.subprogram, or schema.package.subprogram.
        subprogram = stored(parts.back());
        rc = describeName(hda, d, parts.size() == 2 ? parts[0] : parts[0] + "." + parts[1], top);
    }
    if (rc == 4043) return raise(hda, kNoSuchUnit, zdl(kNoSuchUnit, "object " + whole + " does not exist"));
    // Replaces the error that describeName recorded with one that names the object.
    if (rc == 24372)
        return raise(hda, kInvalidUnit, zdl(kInvalidUnit, "object " + whole + " is invalid and cannot be described"));
    if (rc != 0) return rc;

    const uint8_t kind = num<uint8_t>(hda, top, ZDX_ATTR_PTYPE);
    if (kind == ZDX_PTYPE_PROC || kind == ZDX_PTYPE_FUNC) {
        // A standalone procedure or function has nothing inside it, so p.q fails when p turns out
        // to be one.
        if (!subprogram.empty())
            return raise(hda, kNoSuchUnit, zdl(kNoSuchUnit, "object " + whole + " does not exist"));
        addSubprogram(hda, out, top, 0);
    } else if (kind == ZDX_PTYPE_PKG) {
        if (subprogram.empty())
            return raise(hda, kPackageOnly,
                         zdl(kPackageOnly, whole + " is a package: only a subprogram of it can be described"));
        void* subs = listOf(hda, top, ZDX_ATTR_LIST_SUBPROGRAMS);
        // A missing list counts as zero subprograms and ends in the error for an unknown
        // subprogram.
        const uint16_t n = subs != nullptr ? num<uint16_t>(hda, subs, ZDX_ATTR_NUM_PARAMS) : 0;
        uint16_t overloads = 0;
        // This list is counted from 0, unlike the arguments of a procedure.
        for (uint32_t i = 0; i < n; ++i) {
            void* sub = nullptr;
            if (ZDXParamGet(subs, ZDX_DTYPE_PARAM, hda->err, &sub, i) != ZDX_SUCCESS) return failed(hda);
            // The comparison is exact, which is why the name was brought to its stored form.
            // Matches are numbered from 1 in list order; a standalone unit is entered with 0.
            if (text(hda, sub, ZDX_ATTR_NAME) == subprogram) addSubprogram(hda, out, sub, ++overloads);
        }
        if (overloads == 0)
            return raise(hda, kNoSuchSubprogram,
                         zdl(kNoSuchSubprogram, "the package has no subprogram " + parts.back()));
    } else {
        return raise(hda, kNoSuchUnit, zdl(kNoSuchUnit, "object " + whole + " does not exist"));
    }
    *count = out.filled;
    return 0;
}

}  // extern "C"
