/*
** The copy engine's driver: one COPY from its logons to its end.  It makes
** the engine's own logons (H1 for the source, H2 for the destination),
** describes the source query, prepares the destination by mode (create,
** drop and create, or describe and check), opens the source, lets the
** transfer move the rows and ends with a commit and release, or a rollback
** and release, of the connections it owns.  Every statement runs through
** the embedded-SQL runtime at one of five databases; this file also holds
** the engine's statement table and the recording of errors.
*/
#include <cstring>

#include "copy/cpytbl.h"
#include "foundation/vqlfmt.h"
#include "vqlctx.h"

namespace {

constexpr zesql::Unit kUnit{"cpytbl"};

// Indexed by CopyEntry, so the order must follow that enum exactly. The second value is the
// statement number an entry works on; connects, commits, rollbacks and ROWID entries use 0.
constexpr zesql::TableEntry kTable[] = {
    {zesql::Kind::connect, 0},
    {zesql::Kind::prepare, COPY_STMT_DESCRIBE},
    {zesql::Kind::describeSelect, COPY_STMT_DESCRIBE},
    {zesql::Kind::prepare, COPY_STMT_SOURCE},
    {zesql::Kind::open, COPY_STMT_SOURCE},
    {zesql::Kind::describeSelect, COPY_STMT_SOURCE},
    {zesql::Kind::fetch, COPY_STMT_SOURCE},
    {zesql::Kind::close, COPY_STMT_SOURCE},
    {zesql::Kind::prepare, COPY_STMT_DESTINATION},
    {zesql::Kind::open, COPY_STMT_DESTINATION},
    {zesql::Kind::execute, COPY_STMT_DESTINATION},
    {zesql::Kind::executeUsing, COPY_STMT_DESTINATION},
    {zesql::Kind::close, COPY_STMT_DESTINATION},
    {zesql::Kind::commit, 0},
    {zesql::Kind::commitRelease, 0},
    {zesql::Kind::rollbackRelease, 0},
    {zesql::Kind::allocateRowid, 0},
    {zesql::Kind::freeRowid, 0},
};
// Catches a missing or surplus entry, but not two entries that have changed places.
static_assert(sizeof kTable / sizeof kTable[0] == COPY_FREE_ROWID + 1, "one entry for each CopyEntry");

// Indexed by CopyDatabase; a new database needs its name at the matching place and a new upper
// bound in cpyrun.
constexpr const char *kDatabaseNames[] = {"DEFAULT", "REM1", "REM2", "H1", "H2"};

CopyDatabase sourceDatabase(const CopyEndpointRecord *source)
{
    // A host connection's number serves directly as the database value, so 1 means REM1. A side
    // that is no host connection gets a logon of the engine's own, H1 here and H2 for the
    // destination.
    return source->isHost ? static_cast<CopyDatabase>(source->hostNumber) : COPY_H1;
}

CopyDatabase destinationDatabase(const CopyEndpointRecord *destination)
{
    return destination->isHost ? static_cast<CopyDatabase>(destination->hostNumber) : COPY_H2;
}

void releaseTexts(CopyEngineRecord *engine)
{
    // Only the pointers are dropped: statementText is the caller's query and insertText a tracked
    // block that cpysqxtfr frees.
    engine->statementText = nullptr;
    engine->insertText = nullptr;
    engine->statementTextCapacity = 0;
    engine->insertTextCapacity = 0;
}

/* The end of a successful copy at one side: its own logon is committed and
** released; a host connection is committed and its cursor closed. */
void finishSide(CopyEngineRecord *engine, const CopyEndpointRecord *side, CopyDatabase database, CopyEntry close)
{
    if (!side->isHost) {
        cpyrun(engine, database, COPY_COMMIT_RELEASE, {});
        return;
    }
    // A host connection outlives the copy, so it is committed without a release. Neither result is
    // checked, since cpyins has already committed the rows and reported its own failures.
    cpyrun(engine, database, COPY_COMMIT, {});
    cpyrun(engine, database, close, {});
}

} // namespace

void cpyregerr(CopyEngineRecord *engine, int32_t result)
{
    vqlfmt(engine->owner, CHANNEL_OUTPUT, "The copy engine could not use the current session (%d)\n",
           static_cast<int>(result));
}

int32_t cpyrun(CopyEngineRecord *, CopyDatabase database, CopyEntry entry, zesql::Call call)
{
    // The call arrives by value, so a caller can run the same one repeatedly, as cpyins does with
    // its batch, without seeing the entry and database set here.
    call.entry = entry;
    // The bound keeps a host number beyond the five known databases from reading past the name
    // table.
    call.database = database <= COPY_H2 ? kDatabaseNames[database] : "";
    return zesql::esqlExecute(nullptr, &kUnit, &call, kTable);
}

// Reads the status of the last statement run, so it must be called before any other statement,
// even a close or a rollback. The text goes into the engine's single error buffer, where the next
// recorded error overwrites it.
void cpyerrdb(CopyEngineRecord *engine, CopyErrorRecord *error, CopyPosition position)
{
    const zesql::StatusArea &s = zesql::esqlStatus();
    // A longer message is cut to leave one byte for the NUL.
    uint32_t n = s.textLength < COPY_ERROR_TEXT_SIZE - 1 ? s.textLength : COPY_ERROR_TEXT_SIZE - 1;
    std::memcpy(engine->errorText, s.text, n);
    engine->errorText[n] = '\0';
    error->kind = COPY_ERROR_DATABASE;
    error->number = s.code;
    error->text = engine->errorText;
    error->textLength = n;
    // With keep, neither branch applies and the position already in the record stays.
    if (position == CopyPosition::take)
        error->position = s.parseOffset;
    else if (position == CopyPosition::none)
        error->position = -1;
}

void cpyerrcpy(CopyEngineRecord *engine, CopyErrorRecord *error, int32_t number)
{
    // The text is null when the message facility did not open; the record then gets an empty text
    // along with its number. The text is pointed to, not copied, so it depends on the facility
    // staying open.
    const char *text = cpymtb(engine, static_cast<uint32_t>(number));
    if (text == nullptr)
        text = "";
    error->kind = COPY_ERROR_CPY;
    error->number = number;
    error->text = text;
    error->textLength = static_cast<uint32_t>(std::strlen(text));
    error->position = -1;
}

void cpyerrown(CopyEngineRecord *engine, CopyErrorRecord *error, int32_t serverNumber, const char *text)
{
    size_t n = std::strlen(text);
    if (n > COPY_ERROR_TEXT_SIZE - 1)
        n = COPY_ERROR_TEXT_SIZE - 1;
    std::memcpy(engine->errorText, text, n);
    engine->errorText[n] = '\0';
    error->kind = COPY_ERROR_DATABASE;
    // The number is passed positive and stored negative, in the form the runtime's codes have: 903
    // becomes -903, just as a missing table shows up as -942.
    error->number = -serverNumber;
    error->text = engine->errorText;
    error->textLength = static_cast<uint32_t>(n);
    error->position = -1;
}

// Only H1 and H2 are logged on here, with the user and identifier that the caller must have put
// into the engine record beforehand. Another database gives CPY error 3.
int cpylon(CopyEngineRecord *engine, CopyDatabase database, CopyErrorRecord *error)
{
    zesql::Call call;
    if (database == COPY_H1) {
        call.user = engine->sourceUserPassword;
        call.identifier = engine->sourceConnectIdentifier;
    } else if (database == COPY_H2) {
        call.user = engine->destinationUserPassword;
        call.identifier = engine->destinationConnectIdentifier;
    } else {
        cpyerrcpy(engine, error, 3);
        return -1;
    }
    if (cpyrun(engine, database, COPY_CONNECT, call) < 0) {
        cpyerrdb(engine, error, CopyPosition::none);
        return -1;
    }
    return 0;
}

int cpytbl(CopyEngineRecord *engine, CopyEndpointRecord *source, CopyEndpointRecord *destination,
           const char *tableName, const char *query, CopyRequestRecord *request, void *environment,
           void *serviceContext, void *error)
{
    /* 1. */
    int32_t registered = zesql::esqlSetDefaultConnection(environment, serviceContext, error, 0);
    if (registered != 0)
        cpyregerr(engine, registered);

    /* 2. */
    request->rowsSelected = request->rowsInserted = request->rowsCommitted = 0;
    request->flags = 0;
    // Clears what an earlier copy left, so that the record speaks for this run alone.
    request->error = CopyErrorRecord{-1, 0, nullptr, -1, -1};
    CopyErrorRecord *err = &request->error;

    CopyColumnDescriptor **sourceColumns = nullptr, **destinationColumns = nullptr;
    uint32_t sourceCount = 0, destinationCount = 0;
    zesql::Descriptor *select = nullptr;
    CopyDatabase from = sourceDatabase(source), to = destinationDatabase(destination);
    uint8_t mode = request->mode;
    // Removes the table again after a failure in the two modes that always make a new one. A table
    // that APPEND created is left in place. The drop reports into a scratch record, so the
    // request's error number survives.
    auto dropCreated = [&] {
        if (mode == COPY_CREATE || mode == COPY_REPLACE) {
            CopyErrorRecord ignored{};
            cpydrp(engine, tableName, to, &ignored);
        }
    };
    // The common way out on failure; the error must be recorded before it. Only logons the engine
    // made and completed are rolled back and released, which ends them, so dropCreated has to run
    // first. Host connections are not rolled back here.
    auto fail = [&] {
        if (select != nullptr)
            zesql::esqlFreeDescriptor(nullptr, select);
        releaseTexts(engine);
        cpyfcl(engine, sourceColumns, sourceCount);
        cpyfcl(engine, destinationColumns, destinationCount);
        if (!source->isHost && source->loggedOn)
            cpyrun(engine, COPY_H1, COPY_ROLLBACK_RELEASE, {});
        if (!destination->isHost && destination->loggedOn)
            cpyrun(engine, COPY_H2, COPY_ROLLBACK_RELEASE, {});
        cpysqxtfr(engine);
        zesql::esqlFinish(nullptr, nullptr, nullptr);
        return -1;
    };

    /* 3. */
    if (mode < COPY_APPEND || mode > COPY_INSERT) {
        cpyerrcpy(engine, err, 2);
        return fail();
    }
    /* A name that is not one never reaches a statement. */
    char quotedName[COPY_FIXED_TEXT_SIZE];
    // The quoted form is used only as a test; cpyinstxt quotes the name again for its own
    // statement.
    if (cpyqtn(tableName, quotedName, sizeof quotedName) == 0) {
        cpyerrown(engine, err, 903, "ZDL-00903: invalid table name");
        return fail();
    }

    /* 4. */
    engine->statementTextCapacity = 0;
    engine->insertTextCapacity = 0;

    /* 5. */
    if (!source->isHost) {
        engine->sourceUserPassword = source->userPassword;
        engine->sourceConnectIdentifier = source->connectIdentifier;
        if (cpylon(engine, COPY_H1, err) != 0)
            return fail();
        // Set only after the logon succeeded, because fail uses it to decide whether there is a
        // session to roll back.
        source->loggedOn = 1;
    }
    // The source is described before the destination is logged on or changed, so a faulty query
    // ends the copy while the destination is untouched.
    if (cpydss(engine, from, query, &sourceColumns, &sourceCount, err, request->columns) != 0)
        return fail();

    /* 6. */
    if (!destination->isHost) {
        engine->destinationUserPassword = destination->userPassword;
        engine->destinationConnectIdentifier = destination->connectIdentifier;
        if (cpylon(engine, COPY_H2, err) != 0)
            return fail();
        destination->loggedOn = 1;
    }

    /* 7. */
    switch (mode) {
    case COPY_APPEND:
    case COPY_INSERT:
        // A describe that succeeds means that the table exists, and its columns are checked
        // against the source. If it fails, only APPEND goes on, and only for -942, the server's
        // code for a table that does not exist.
        if (cpygc2(engine, to, tableName, &destinationColumns, &destinationCount, err) == 0) {
            if (cpyval(engine, sourceColumns, sourceCount, destinationColumns, destinationCount, err,
                       request->typeCheck) != 0)
                return fail();
        } else {
            if (mode == COPY_INSERT || err->number != -942)
                return fail();
            if (cpycrt(engine, tableName, sourceColumns, sourceCount, to, err) != 0)
                return fail();
            // In the flags, 1 records that the copy created the table and 2 that it dropped an old
            // one; a REPLACE of an existing table ends with 3.
            request->flags |= 1;
        }
        break;
    case COPY_CREATE:
        if (cpycrt(engine, tableName, sourceColumns, sourceCount, to, err) != 0)
            return fail();
        request->flags |= 1;
        break;
    case COPY_REPLACE:
        /* The old table goes before anything tells whether the copy can
        ** succeed; a failure later leaves neither table. */
        if (cpydrp(engine, tableName, to, err) == 0) {
            // A missing old table (-942) is no error for REPLACE; the drop's error is then cleared
            // and the flag for a dropped table stays off.
            request->flags |= 2;
        } else if (err->number != -942) {
            return fail();
        }
        *err = CopyErrorRecord{-1, 0, nullptr, -1, -1};
        if (cpycrt(engine, tableName, sourceColumns, sourceCount, to, err) != 0)
            return fail();
        request->flags |= 1;
        break;
    }
    /* 8. */
    engine->statementText = const_cast<char *>(query);
    zesql::Call prepare;
    prepare.text = query;
    // The open runs only if the prepare succeeded, so the status belongs to whichever failed. The
    // parse position is taken because the text at fault is the user's own query.
    if (cpyrun(engine, from, COPY_PREPARE_SOURCE, prepare) < 0 || cpyrun(engine, from, COPY_OPEN_SOURCE, {}) < 0) {
        cpyerrdb(engine, err, CopyPosition::take);
        dropCreated();
        return fail();
    }

    /* 9. */
    engine->descriptorColumns = 12;
    engine->descriptorNameLength = COPY_NAME_LIMIT;
    select = zesql::esqlAllocDescriptor(nullptr, engine->descriptorColumns, engine->descriptorNameLength, 0);
    if (select == nullptr) {
        cpyerrown(engine, err, 4030, "ZDL-04030: out of process memory");
        dropCreated();
        return fail();
    }
    if (cpydes(engine, &select, from, err) != 0) {
        dropCreated();
        return fail();
    }
    /* The open cursor knows the types of expressions that a describe
    ** alone could not tell: a type no copy moves stops it here. */
    for (uint32_t i = 0; i < select->capacity; ++i) {
        uint16_t type = 0;
        zesql::esqlNullCheck(nullptr, select->types[i], &type, nullptr);
        if (cpyrefused(type)) {
            cpyerrcpy(engine, err, 12);
            dropCreated();
            return fail();
        }
    }

    /* 10. */
    if (select->found != 0 && select->capacity > 0 && cpyahv(engine, select, request) != 0) {
        cpyerrown(engine, err, 4030, "ZDL-04030: out of process memory");
        dropCreated();
        return fail();
    }

    /* 11. */
    if (cpyinstxt(engine, tableName, sourceColumns, sourceCount, select->capacity) != 0) {
        cpyerrown(engine, err, 4030, "ZDL-04030: out of process memory");
        dropCreated();
        return fail();
    }

    /* 12. The transfer releases the descriptor whatever its outcome. */
    zesql::Descriptor *moving = select;
    // Clearing the pointer keeps fail from freeing the descriptor a second time after cpyins has
    // done so.
    select = nullptr;
    // The error is already in the request's record here, as cpyins stores it before it cleans up.
    if (cpyins(engine, moving, request, from, to) != 0) {
        dropCreated();
        return fail();
    }

    /* 13. */
    finishSide(engine, source, from, COPY_CLOSE_SOURCE);
    finishSide(engine, destination, to, COPY_CLOSE_DESTINATION);
    // The pointers go before the tracked blocks do, so the engine record never refers to freed
    // insert text.
    releaseTexts(engine);
    cpyfcl(engine, sourceColumns, sourceCount);
    cpyfcl(engine, destinationColumns, destinationCount);
    cpysqxtfr(engine);
    zesql::esqlFinish(nullptr, nullptr, nullptr);
    return 0;
}
