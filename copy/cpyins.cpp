/*
** The row transfer of a copy: the buffers hung on the select descriptor
** (one per column, ARRAYSIZE rows each, set up once per copy), the INSERT
** text, the loop of array fetches from the source and array inserts of the
** same buffers at the destination with a commit every COPYCOMMIT batches
** and one at the end, and the full text of the last error for the command.
*/
#include <cstring>

#include "copy/cpytbl.h"

namespace {

/* The transfer buffer of a column: its external type and bytes per row. */
bool transferType(uint16_t described, const CopyRequestRecord *request, uint16_t *type, uint64_t *length,
                  uint32_t describedLength)
{
    switch (described) {
    // Text needs room beyond its described length: a 2-byte length prefix when lowValue is set,
    // otherwise one byte for the closing NUL. A 30-byte column takes 32 or 31 bytes per row.
    case 1:
        *type = request->lowValue ? zesql::kExtVarchar : zesql::kExtString;
        *length = uint64_t{describedLength} + (request->lowValue ? 2 : 1);
        return true;
    case 2:
        *type = zesql::kExtVarnum;
        *length = 100;
        return true;
    // The long types take their size from the request, not from the describe, plus 4 bytes of
    // length prefix: a longSize of 80 gives 84 bytes per row.
    case 8:
    case 24:
        *type = zesql::kExtLongVarchar;
        *length = uint64_t{request->longSize} + 4;
        return true;
    case 23:
        *type = zesql::kExtVarraw;
        *length = uint64_t{describedLength} + 2;
        return true;
    // A row's slot holds only a pointer; cpyahv has a descriptor allocated behind it, and cpyfdv
    // gives that back before the block itself.
    case 104:
        *type = zesql::kExtRowid;
        *length = sizeof(zesql::Rowid *);
        return true;
    // Other types travel in their described form. A described length of 0 passes through here and
    // is refused by cpyahv.
    default:
        *type = described;
        *length = describedLength;
        return true;
    }
}

// The results are ignored because this runs after a failure. The error has to be recorded before
// the call, as these closes are statements themselves and replace the runtime's status.
void closeBoth(CopyEngineRecord *engine, CopyDatabase source, CopyDatabase destination)
{
    cpyrun(engine, destination, COPY_CLOSE_DESTINATION, {});
    cpyrun(engine, source, COPY_CLOSE_SOURCE, {});
}

} // namespace

// Relies on the external types that cpyahv stored, so it must run after it. An indicator of 300
// becomes 0 while -1 stays -1; columns fetched as NUL-terminated strings are left alone.
void cpyind(zesql::Descriptor *d, uint32_t rows)
{
    for (uint32_t i = 0; i < d->capacity; ++i) {
        if ((d->types[i] != zesql::kExtVarchar && d->types[i] != zesql::kExtLongVarchar) || d->indicators[i] == nullptr)
            continue;
        for (uint32_t r = 0; r < rows; ++r)
            if (d->indicators[i][r] != -1)
                d->indicators[i][r] = 0;
    }
}

// Replaces the described type and length of a column in place by those of its transfer buffer, so
// it may run only once per describe: a second pass would size buffers from converted values. On -1
// the blocks taken so far stay on the engine's tracked list, which cpysqxtfr empties.
int cpyahv(CopyEngineRecord *engine, zesql::Descriptor *d, CopyRequestRecord *request)
{
    if (d->capacity < 1)
        return 0;
    uint32_t rows = request->arraySize;
    for (uint32_t i = 0; i < d->capacity; ++i) {
        uint16_t described = 0;
        int nullAllowed = 0;
        // The described type can carry a null-allowed mark; transferType needs the bare type code
        // for its switch.
        zesql::esqlNullCheck(nullptr, d->types[i], &described, &nullAllowed);
        uint16_t type = 0;
        uint64_t length = 0;
        transferType(described, request, &type, &length, d->lengths[i]);
        uint64_t bytes = length * rows;
        // The product is formed in 64 bits so that a size too large for the 32-bit allocation
        // shows here. With longSize 2000000 and 5000 rows it is 2000004 * 5000 = 10000020000
        // bytes, which is refused.
        if (length == 0 || length > UINT32_MAX || bytes > UINT32_MAX)
            return -1;
        d->types[i] = type;
        d->lengths[i] = static_cast<uint32_t>(length);
        d->values[i] = cpysqxalc(engine, static_cast<uint32_t>(bytes));
        d->indicators[i] = static_cast<int16_t *>(cpysqxalc(engine, rows * static_cast<uint32_t>(sizeof(int16_t))));
        if (d->values[i] == nullptr || d->indicators[i] == nullptr)
            return -1;
        std::memset(d->values[i], 0, static_cast<size_t>(bytes));
        std::memset(d->indicators[i], 0, rows * sizeof(int16_t));
        if (type == zesql::kExtRowid) {
            /* Each row's slot holds a ROWID descriptor of its own. */
            for (uint32_t r = 0; r < rows; ++r) {
                zesql::Call call;
                call.rowid = reinterpret_cast<zesql::Rowid **>(static_cast<char *>(d->values[i]) + r * length);
                if (cpyrun(engine, COPY_DEFAULT, COPY_ALLOCATE_ROWID, call) < 0)
                    return -1;
            }
        }
    }
    return 0;
}

// The row count must be the arraySize that cpyahv used: cpysqxfre finds a block by address and
// size, and with another count the block would stay on the list.
void cpyfdv(CopyEngineRecord *engine, zesql::Descriptor *d, uint32_t rows)
{
    if (d == nullptr || d->capacity < 1)
        return;
    for (uint32_t i = 0; i < d->capacity; ++i) {
        if (d->values[i] == nullptr)
            continue;
        // The ROWID descriptors are reached through the pointers in this block, so they are freed
        // before it.
        if (d->types[i] == zesql::kExtRowid) {
            for (uint32_t r = 0; r < rows; ++r) {
                zesql::Call call;
                call.rowid = reinterpret_cast<zesql::Rowid **>(static_cast<char *>(d->values[i]) +
                                                               uint64_t{r} * d->lengths[i]);
                cpyrun(engine, COPY_DEFAULT, COPY_FREE_ROWID, call);
            }
        }
        cpysqxfre(engine, d->values[i], rows * d->lengths[i]);
        cpysqxfre(engine, d->indicators[i], rows * static_cast<uint32_t>(sizeof(int16_t)));
        // Cleared pointers make a second call skip the column.
        d->values[i] = nullptr;
        d->indicators[i] = nullptr;
    }
}

// For table EMP, source columns A and B and two placeholders the text is INSERT INTO "EMP"("A"
// ,"B" )VALUES(:v1,:v2). Once an append fails, rc stays nonzero and the remaining steps are
// skipped.
int cpyinstxt(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count,
              uint32_t placeholders)
{
    char quoted[COPY_FIXED_TEXT_SIZE];
    if (cpyqtn(tableName, quoted, sizeof quoted) == 0)
        return -1;
    CopyText t{};
    if (cpytxtini(engine, &t) != 0)
        return -1;
    int rc = cpytxtapp(engine, &t, "INSERT INTO ", 12);
    if (rc == 0)
        rc = cpytxtapp(engine, &t, quoted, static_cast<uint32_t>(std::strlen(quoted)));
    if (rc == 0)
        rc = cpytxtapp(engine, &t, "(", 1);
    for (uint32_t i = 0; rc == 0 && i < count; ++i) {
        rc = cpytxtqnm(engine, &t, columns[i]->name);
        if (rc == 0)
            rc = cpytxtapp(engine, &t, " ", 1);
        if (rc == 0 && i + 1 < count)
            rc = cpytxtapp(engine, &t, ",", 1);
    }
    if (rc == 0)
        rc = cpytxtapp(engine, &t, ")VALUES(", 8);
    for (uint32_t i = 1; rc == 0 && i <= placeholders; ++i) {
        // Room for the longest 32-bit number: a sign, ten digits and the NUL.
        char digits[12];
        cpytoa(engine, static_cast<int32_t>(i), digits);
        rc = cpytxtapp(engine, &t, ":v", 2);
        if (rc == 0)
            rc = cpytxtapp(engine, &t, digits, static_cast<uint32_t>(std::strlen(digits)));
        if (rc == 0 && i < placeholders)
            rc = cpytxtapp(engine, &t, ",", 1);
    }
    if (rc == 0)
        rc = cpytxtapp(engine, &t, ")", 1);
    if (rc != 0)
        return -1;
    // The text remains a tracked block, so the engine only borrows the pointer and cpysqxtfr frees
    // the memory.
    engine->insertText = t.text;
    engine->insertTextCapacity = t.capacity;
    return 0;
}

int cpyins(CopyEngineRecord *engine, zesql::Descriptor *d, CopyRequestRecord *request, CopyDatabase source,
           CopyDatabase destination)
{
    const uint32_t rows = request->arraySize;
    const uint32_t every = request->copyCommit;
    auto failed = [&] {
        // The order matters: the error is taken before the closes overwrite the status, and the
        // buffers go before the descriptor that holds their addresses, types and lengths.
        cpyerrdb(engine, &request->error, CopyPosition::none);
        closeBoth(engine, source, destination);
        cpyfdv(engine, d, rows);
        zesql::esqlFreeDescriptor(nullptr, d);
        return -1;
    };
    auto commitDone = [&] {
        if (request->commitCallback != nullptr)
            request->commitCallback(request);
    };

    /* 1. */
    zesql::Call prepare;
    prepare.text = engine->insertText;
    if (cpyrun(engine, destination, COPY_PREPARE_DESTINATION, prepare) < 0)
        return failed();

    /* 2. */
    uint32_t batches = 0;
    uint64_t afterLastFull = 0;
    zesql::Call batch;
    batch.descriptor = d;
    batch.rows = rows;
    for (;;) {
        int32_t code = cpyrun(engine, source, COPY_FETCH_SOURCE, batch);
        if (code == zesql::kNoMoreRows)
            break;
        if (code < 0)
            return failed();
        request->rowsSelected += rows;
        // The source's running row total has to be read now, because the insert below puts its own
        // result into the same status area.
        afterLastFull = zesql::esqlStatus().rowsProcessed;
        cpyind(d, rows);
        if (cpyrun(engine, destination, COPY_INSERT_DESTINATION, batch) < 0)
            return failed();
        request->rowsInserted += rows;
        ++batches;
        // A copyCommit of 0 turns the commits inside the loop off and leaves the one at the end.
        if (every > 0 && batches % every == 0) {
            if (cpyrun(engine, destination, COPY_COMMIT, {}) < 0)
                return failed();
            request->rowsCommitted += rows * every;
            commitDone();
        }
    }

    /* 3. */
    auto last = static_cast<uint32_t>(zesql::esqlStatus().rowsProcessed - afterLastFull);
    // The fetch that reports the end may still have delivered a short batch. With 15 rows per
    // batch and 80 rows, five full fetches bring the total to 75 and the sixth ends at 80, so 5
    // rows are left; with 75 rows the difference is 0.
    if (last > 0) {
        cpyind(d, last);
        request->rowsSelected += last;
        zesql::Call tail = batch;
        tail.rows = last;
        if (cpyrun(engine, destination, COPY_INSERT_DESTINATION, tail) < 0)
            return failed();
        request->rowsInserted += last;
    }
    if (cpyrun(engine, destination, COPY_COMMIT, {}) < 0 || cpyrun(engine, destination, COPY_CLOSE_DESTINATION, {}) < 0)
        return failed();
    // Adds only what the loop has not counted yet. With 15 rows per batch, copyCommit 2 and 80
    // rows, the loop counted 30 + 30, and 15 * (5 % 2) + 5 = 20 completes the 80.
    if (every > 0)
        request->rowsCommitted += rows * (batches % every) + last;
    else
        request->rowsCommitted = request->rowsInserted;
    commitDone();
    // The rows are committed by now, so a failed close makes the copy an error while rowsCommitted
    // keeps its count.
    if (cpyrun(engine, source, COPY_CLOSE_SOURCE, {}) < 0)
        return failed();
    cpyfdv(engine, d, rows);
    zesql::esqlFreeDescriptor(nullptr, d);
    return 0;
}

// Returns the length of the message put into text, or 0 when the caller gives no buffer. A failed
// registration is reported but does not stop the message from being fetched.
uint32_t cpyyerr(CopyEngineRecord *engine, char *text, uint32_t size, void *environment, void *serviceContext,
                 void *error)
{
    /* 1. */
    int32_t registered = zesql::esqlSetDefaultConnection(environment, serviceContext, error, 1);
    if (registered != 0)
        cpyregerr(engine, registered);
    /* 2. */
    size_t length = 0;
    if (text != nullptr && size > 0) {
        size_t room = size;
        zesql::scpygm(text, &room, &length);
    }
    /* 3. */
    zesql::esqlFinish(nullptr, nullptr, nullptr);
    return static_cast<uint32_t>(length);
}
