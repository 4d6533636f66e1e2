// Describe of stored units: the arguments of a procedure or function, and
// of each subprogram a package declares, read from the unit as the
// interpreter compiles it.  Argument types are the server's type codes
// for the declared Kavel types: a %TYPE of a table column takes that
// column's type and a %ROWTYPE is a record of the table's columns, both
// resolved in the unit owner's schema with the rights of the session that
// describes; what cannot be resolved has no type (code 0).
#include <algorithm>

#include "engine/codes.h"
#include "engine/describe.h"
#include "engine/identifier.h"
#include "engine/kavel/kvlint.h"
#include "engine/objtype.h"
#include "engine/session.h"
#include "engine/types.h"

namespace zeng {
namespace {

using kavel::BaseType;

// The first word of a type as written ("NUMBER(5,2)" -> "NUMBER").
std::string leadingWord(const std::string& name) {
    size_t end = name.find('(');
    std::string w = name.substr(0, end);
    while (!w.empty() && w.back() == ' ') w.pop_back();
    return w;
}

ColumnType plainType(const kavel::TypeSpec& t) {
    ColumnType c;
    c.sizeKnown = true;
    const std::string w = leadingWord(t.name);
    switch (t.base) {
    case BaseType::number:
        c.type = kTypeNumber;
        c.size = 22;
        if (w == "FLOAT" || w == "REAL") {
            c.precision = static_cast<int16_t>(t.precision != 0 ? t.precision : (w == "REAL" ? 63 : 126));
            c.scale = -127;
        } else {
            c.precision = static_cast<int16_t>(t.precision);
            c.scale = static_cast<int16_t>(t.hasScale ? t.scale : 0);
        }
        break;
    case BaseType::integer:
        if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
            c.type = kTypeNumber;
            c.size = 22;
            c.precision = 38;
        } else {
            c.type = w == "PLS_INTEGER" || w == "SIMPLE_INTEGER" ? kTypeKavelInteger : kTypeBinaryInteger;
            c.size = 4;
        }
        break;
    case BaseType::varchar2:
        c.type = w == "LONG" ? kTypeLong : kTypeVarchar2;
        c.form = w == "NVARCHAR2" ? 2 : 1;
        c.size = t.size;
        break;
    case BaseType::chr:
        c.type = kTypeChar;
        c.form = w == "NCHAR" ? 2 : 1;
        c.size = t.size;
        break;
    case BaseType::date: c.type = kTypeDate; c.size = 7; break;
    case BaseType::timestamp: c.type = kTypeTimestamp; c.size = 11; break;
    case BaseType::clob: c.type = kTypeClob; c.form = w == "NCLOB" ? 2 : 1; break;
    case BaseType::blob: c.type = w == "LONG RAW" ? kTypeLongRaw : kTypeBlob; break;
    case BaseType::raw: c.type = kTypeRaw; c.size = t.size; break;
    case BaseType::boolean: c.type = kTypeBoolean; break;
    case BaseType::binaryFloat: c.type = kTypeBinaryFloat; c.size = 4; break;
    case BaseType::binaryDouble: c.type = kTypeBinaryDouble; c.size = 8; break;
    case BaseType::refCursor:
    case BaseType::anyType: c.type = kTypeRefCursor; break;
    case BaseType::record: c.type = kTypeRecord; break;
    case BaseType::object: c.type = kTypeNamed; break;   // its number: argumentOf
    }
    return c;
}

// The table an anchor "[schema.]table.column" or "[schema.]table" (for
// %ROWTYPE) names, qualified with the unit's owner when it has no schema;
// false when the anchor is no such name.
bool anchorTable(const kavel::Source& src, const kavel::TypeSpec& t, const std::string& owner, bool column,
                 std::string& qualified, std::string& columnName) {
    std::vector<std::string> parts;
    for (size_t i = t.anchor.b; i < t.anchor.e; ++i) {
        if (src.isOp(i, ".")) continue;
        std::string part;
        if (!normaliseUserName(src.raw(i), part)) return false;
        parts.push_back(part);
    }
    size_t tableParts = parts.size() - (column ? 1 : 0);
    if (parts.empty() || (column && parts.size() < 2) || tableParts > 2) return false;
    if (column) columnName = parts.back();
    const std::string& schema = tableParts == 2 ? parts[0] : owner;
    qualified = "\"" + schema + "\".\"" + parts[tableParts - 1] + "\"";
    return true;
}

DescribedArgument argumentOf(Session& s, const kavel::Source& src, const std::string& owner,
                             const kavel::TypeSpec& t) {
    DescribedArgument a;
    a.type = plainType(t);
    if (t.base == BaseType::anyType && !t.anchored) a.typeName = t.name;
    if (t.base == BaseType::object) {
        // The type as the unit's owner names it; one the describer may not
        // see is still named, without its number.
        TypeRef info;
        Diag ignored;
        std::string where = t.owner.empty() ? owner : t.owner;
        if (findType(s, where, t.name, info, ignored) == kOk && !info && t.owner.empty())
            findType(s, std::string(), t.name, info, ignored);
        if (info) a.type.typeId = info->id;
        else a.typeName = t.name;
        return a;
    }
    if (!t.anchored) return a;
    a.type = ColumnType{};
    a.type.type = 0;
    std::string table, column;
    if (!anchorTable(src, t, owner, !t.rowType, table, column)) return a;
    DescribedObject rel;
    Diag ignored;
    if (describeObject(s, table, rel, ignored) != kOk ||
        (rel.kind != DescribedKind::table && rel.kind != DescribedKind::view))
        return a;
    if (t.rowType) {
        a.type.type = kTypeRecord;
        for (const auto& c : rel.columns) {
            DescribedArgument f;
            f.name = c.name;
            f.type = c.type;
            f.level = 1;
            a.fields.push_back(std::move(f));
        }
        return a;
    }
    for (const auto& c : rel.columns)
        if (c.name == column) a.type = c.type;
    return a;
}

DescribedSubprogram subprogramOf(Session& s, const kavel::Source& src, const std::string& owner,
                                 const kavel::Subprogram& sp) {
    DescribedSubprogram out;
    out.name = sp.name;
    out.function = sp.isFunction;
    if (sp.isFunction) {
        DescribedArgument r = argumentOf(s, src, owner, sp.ret);
        r.mode = 1;
        out.arguments.push_back(std::move(r));
    }
    for (const kavel::Param& p : sp.params) {
        DescribedArgument a = argumentOf(s, src, owner, p.type);
        a.name = p.name;
        a.mode = static_cast<uint8_t>(p.mode == 2 ? 1 : p.mode == 3 ? 2 : 0);
        a.hasDefault = !p.deflt.empty();
        for (auto& f : a.fields) f.mode = a.mode;
        out.arguments.push_back(std::move(a));
    }
    return out;
}

}  // namespace

int describeUnit(Session& s, const std::string& owner, const std::string& name, const std::string& type,
                 DescribedObject& out, Diag& d) {
    kavel::CachedUnit* cu = nullptr;
    if (kavel::loadUnit(s, owner, name, type, cu, d) != kOk) return kError;
    if (!cu || !cu->unit) return raise(d, code::kInvalidObjectForDescribe, owner + "." + name);
    // The cached unit may be compiled again by a describe of an anchor's
    // table; hold on to this one.
    std::shared_ptr<kavel::Unit> unit = cu->unit;
    const kavel::Source& src = *unit->src;
    out.schema = owner;
    out.name = name;
    out.subprograms.clear();
    if (type == "PACKAGE") {
        out.kind = DescribedKind::package;
        for (const auto& sp : unit->subs) out.subprograms.push_back(subprogramOf(s, src, owner, sp));
        // Listed by name; overloads stay in the order declared.
        std::stable_sort(out.subprograms.begin(), out.subprograms.end(),
                         [](const DescribedSubprogram& a, const DescribedSubprogram& b) { return a.name < b.name; });
    } else {
        out.kind = type == "FUNCTION" ? DescribedKind::function : DescribedKind::procedure;
        out.subprograms.push_back(subprogramOf(s, src, owner, unit->sub));
    }
    return kOk;
}

}  // namespace zeng
