// Describe of a named object, as the call interface's describe-any reports
// it: a table or view with its columns, a stored procedure, function or
// package with the arguments of each subprogram, a synonym with the object
// it stands for, or a sequence.  A session is told only of what it may see,
// as its queries see it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/statement.h"

namespace zeng {

// The kinds of object the describe answers (the call interface's
// parameter type numbers).
enum class DescribedKind : uint8_t {
    table = 1,
    view = 2,
    procedure = 3,
    function = 4,
    package = 5,
    synonym = 7,
    sequence = 8,
};

// Type codes of subprogram arguments beyond the column types of types.h.
inline constexpr uint16_t kTypeBinaryInteger = 3;
inline constexpr uint16_t kTypeRefCursor = 102;
inline constexpr uint16_t kTypeRecord = 250;
inline constexpr uint16_t kTypeBoolean = 252;
inline constexpr uint16_t kTypeKavelInteger = 266;

// One argument of a stored subprogram.
struct DescribedArgument {
    std::string name;                       // empty: a function's result
    ColumnType type;                        // code 0: a type the describe cannot name
    std::string typeName;                   // a declared cursor type's name
    uint8_t mode = 0;                       // 0 IN, 1 OUT, 2 IN OUT
    bool hasDefault = false;
    uint16_t level = 0;                     // the fields of a record argument are at level 1
    std::vector<DescribedArgument> fields;  // a %ROWTYPE argument: its table's columns
};

struct DescribedSubprogram {
    std::string name;
    bool function = false;
    std::vector<DescribedArgument> arguments;   // a function's result first
};

struct DescribedObject {
    std::string schema;
    std::string name;
    DescribedKind kind = DescribedKind::table;
    std::vector<ColumnInfo> columns;                // table, view
    std::vector<DescribedSubprogram> subprograms;   // procedure, function: one; package: by name
    std::string targetSchema, targetName;           // synonym: what it stands for
};

// `name` is "[schema.]object", each part folded to upper case unless
// quoted.  An unqualified name is the user's own object (table, view,
// sequence, synonym, stored unit), then a public synonym, then SYS's.
// ZDL-04043 when the session cannot see such an object, ZDL-02019 for a
// name with a database link, ZDL-24372 for a stored unit that does not
// compile.
int describeObject(Session& s, std::string_view name, DescribedObject& out, Diag& d);

// The arguments of the stored unit owner.name of `type` (PROCEDURE,
// FUNCTION or PACKAGE) into `out` (engine/describeunits.cpp).
int describeUnit(Session& s, const std::string& owner, const std::string& name, const std::string& type,
                 DescribedObject& out, Diag& d);

}  // namespace zeng
