// A unit's SQL statements compiled once: the statement a unit's SQL text
// makes is prepared and translated the first time it runs and kept with
// the unit (kvlcode.h), then executed again with each run's values through
// the engine's statement entry points, as a statement the client keeps is.
// A text differs from run to run only in the forms of its values (a number
// key goes in as TO_NUMBER(:n)), so a statement keeps one compiled form per
// text it has met.
//
// A kept statement is translated again when the catalogue has changed
// since (a table altered, dropped, made anew: statement.h), so that it gives
// the new answer or the new error a fresh compile would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/diag.h"
#include "engine/kavel/kvlint.h"
#include "engine/value.h"

namespace zeng {
struct Session;
struct Statement;
namespace kavel {

// A statement executed for a unit: `st` holds its result (a query's rows)
// until the run ends, which ends the query and frees the statement for the
// next run.
class KeptRun {
public:
    KeptRun() = default;
    ~KeptRun();
    KeptRun(const KeptRun&) = delete;
    KeptRun& operator=(const KeptRun&) = delete;
    Statement* st = nullptr;

private:
    friend int runKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals,
                       KeptRun& run, Diag& d);
    std::unique_ptr<Statement> own_;   // a statement not kept (its kept one is running)
    bool* busy_ = nullptr;
};

// Executes the SQL text `sql` of the unit's statement at token `at` with
// `vals` as its placeholders :ZKV1, :ZKV2, ...: what prepareStatement and
// executeStatement answer for the text, from the statement compiled when
// the text first ran.
int runKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, KeptRun& run,
            Diag& d);

// The query of a cursor opened by the unit (OPEN, a cursor FOR loop): as
// runKept, but the executed statement is the cursor's for as long as it is
// open.  closeKept gives it back for the next OPEN; a cursor that goes
// elsewhere (a REF CURSOR the client takes) or is never closed keeps it,
// and the next OPEN compiles the text again.
int openKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, Cursor& c,
             Diag& d);
void closeKept(Cursor& c);

}  // namespace kavel
}  // namespace zeng
