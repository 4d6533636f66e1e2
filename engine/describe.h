// Describe of a named table or view: its kind and its columns with their
// declared types, read from the schema file that holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/statement.h"

namespace zeng {

struct DescribedObject {
    std::string schema;
    std::string name;
    bool view = false;
    std::vector<ColumnInfo> columns;
};

// `name` is "[schema.]object", each part folded to upper case unless
// quoted.  ZDL-04043 when the session cannot see such a table or view.
int describeObject(Session& s, std::string_view name, DescribedObject& out, Diag& d);

}  // namespace zeng
