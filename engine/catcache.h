// The catalogue facts a session's translations read (the columns and types
// of tables and views, which objects a schema holds, synonyms, and with
// the grants of grants.h the rights), kept per session while the
// catalogue stands: the facts were read under the rights generation and
// the catalogue generation (catalogue.h) the session last read, and they
// are dropped as soon as either number moves.  Every statement reads both
// numbers (refreshRights) whenever anything has committed to SYS since the
// last read (commitmark.h), so a change committed by any session counts
// from the next statement on, as a fresh read of the catalogue would; the
// rights are still checked on every statement, against these facts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/sqltree.h"

namespace zeng {

struct Session;

struct TableFacts {
    bool found = false;
    std::vector<CatalogColumn> columns;
};

struct SynonymFacts {
    bool found = false;
    std::string owner, object;
};

struct CatalogueFacts {
    int64_t rights = -1, catalogue = -1;   // the generations they were read under
    std::unordered_map<std::string, TableFacts> tables;      // by factKey(schema, table)
    std::unordered_map<std::string, bool> present;          // a table or view of the schema file
    std::unordered_map<std::string, SynonymFacts> synonyms;  // by name
    bool grantsRead = false;                                 // Session::grants is current
};

// The key of a fact about `object` in `schema` (names may hold any byte
// but NUL).
std::string factKey(std::string_view schema, std::string_view object);

// True when the session may keep and use facts: it knows both generations
// and the kept facts were read under them.  Facts of other generations are
// dropped here.
bool factsUsable(Session& s);

// Drops every kept fact and compiled statement (the session's own
// definitions, which count before any number is read again).
void forgetCatalogueFacts(Session& s);

}  // namespace zeng
