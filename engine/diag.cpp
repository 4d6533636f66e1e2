// Standard error texts of the engine and the helpers that add records.
#include "engine/diag.h"

#include <cstdio>

#include "engine/codes.h"

namespace zeng {
namespace {

// Turns engine error codes into the records that explain a failed or qualified call. Each entry
// pairs a code with its standard text, and standardText finds a code by walking the table. Both
// forms of raise build a message from that text, one taking the place marker out and the other
// filling it with a detail, then append the record to the caller's Diag and hand back kError; warn
// goes through them and answers kSuccessWithInfo in place of that. formatRecord adds the numbered
// prefix at the end, so the stored text stays without it. The functions share nothing but the
// constant table.
struct TextEntry {
    // The search takes the first entry with a matching code, so a second entry under a code
    // already in the table would never be read.
    int32_t code;
    // A string literal, so a view of it stays valid for the whole run of the program. Both forms
    // of raise look for the first "%s" only, which leaves room for one detail in a text. A text
    // that is nothing but "%s", as for 6550, makes the detail the whole message.
    const char* text;
};

// Texts are short English sentences of our own; "%s" marks where a detail
// (a name, a number) goes.
constexpr TextEntry kTexts[] = {
    {code::kUniqueViolated, "unique constraint (%s) violated"},
    {code::kSequenceNotFound, "sequence does not exist"},
    {code::kCurrvalUndefined, "sequence %s.CURRVAL is not yet defined in this session"},
    {code::kSequenceExhausted, "sequence %s.NEXTVAL goes past its limit and cannot be instantiated"},
    {code::kSequenceIncrement, "INCREMENT must be a nonzero integer"},
    {code::kSequenceLimits, "MINVALUE must be less than MAXVALUE"},
    {code::kSequenceStartLow, "START WITH cannot be less than MINVALUE"},
    {code::kSequenceStartHigh, "START WITH cannot be more than MAXVALUE"},
    {code::kPublicSynonymNotFound, "public synonym to be dropped does not exist"},
    {code::kSynonymNotFound, "private synonym to be dropped does not exist"},
    {code::kRevokeNotGranted, "cannot REVOKE privileges that were not granted"},
    {code::kSessionKilled, "your session has been killed"},
    {code::kResourceBusy, "resource busy: another session holds the lock (%s)"},
    {code::kInternal, "internal error code, arguments: [%s]"},
    {code::kInvalidStatement, "invalid SQL statement"},
    {code::kInvalidDatatype, "invalid datatype"},
    {code::kInvalidLength, "specified length is invalid for its datatype"},
    {code::kInvalidIdentifier, "%s: invalid identifier"},
    {code::kInvalidArgumentCount, "invalid number of arguments"},
    {code::kInvalidCharacter, "invalid character"},
    {code::kUnexpectedEnd, "unexpected end of SQL command"},
    {code::kNotProperlyEnded, "SQL command not properly ended"},
    {code::kAmbiguousColumn, "column ambiguously defined"},
    {code::kDuplicateColumn, "duplicate column name"},
    {code::kSavepointUnknown, "savepoint %s never established in this session"},
    {code::kNumericOverflow, "numeric overflow"},
    {code::kConcatTooLong, "result of string concatenation is too long"},
    {code::kColumnCountMismatch, "query block has incorrect number of result columns"},
    {code::kSetOperandTypes, "expression must have same datatype as corresponding expression"},
    {code::kGroupFunctionNotAllowed, "group function is not allowed here"},
    {code::kTableNotFound, "table or view does not exist"},
    {code::kNameInUse, "name is already used by an existing object"},
    {code::kMissingPassword, "missing or invalid password"},
    {code::kNullPassword, "null password given; logon denied"},
    {code::kNotAllBound, "not all variables bound"},
    {code::kNotLoggedOn, "not logged on"},
    {code::kCancelled, "user requested cancel of current operation"},
    {code::kInvalidLogon, "invalid username/password; logon denied"},
    {code::kInsufficientPrivileges, "insufficient privileges"},
    {code::kNotAvailable, "ZENDAL not available"},
    {code::kStartingOrStopping, "ZENDAL initialization or shutdown in progress"},
    {code::kRestrictedSession, "ZENDAL only available to users who may use a restricted instance"},
    {code::kAlreadyStarted, "cannot start the instance: it is already started; shut it down first"},
    {code::kShutdownInProgress, "the instance was shut down: no operations are permitted in this session"},
    {code::kShutdownInTransaction, "cannot shut down while in a transaction: commit or roll back first"},
    {code::kAlreadyMounted, "database already mounted"},
    {code::kNameMismatch, "database name %s does not match this database"},
    {code::kMustBeClosed, "database must be closed before dismounting"},
    {code::kDatabaseNotOpen, "database not open"},
    {code::kNeedsMediaRecovery, "file %s needs media recovery"},
    {code::kFileNamed, "data file %s"},
    {code::kOnlineBackupNeedsArchiveLog, "cannot back up an open database: media recovery (ARCHIVELOG mode) is not enabled"},
    {code::kFileInUse, "cannot recover the database: it is open"},
    {code::kMustBeMountedNotOpen, "database must be mounted in this instance and not open"},
    {code::kNotMounted, "database not mounted"},
    {code::kAlreadyOpen, "the database is already open"},
    {code::kParameterFile, "failure in processing system parameters: %s"},
    {code::kNoRecoveryRequired, "no recovery required"},
    {code::kLogNeeded, "log sequence %s is needed to go on with the recovery"},
    {code::kLogSequence, "the changes after the last applied log are in sequence #%s"},
    {code::kRecoveryCancelledByErrors, "recovery session canceled due to errors"},
    {code::kLogSuggestion, "suggestion : %s"},
    {code::kCannotOpenLog, "cannot open archived log '%s'"},
    {code::kWrongLogSequence, "archived log %s"},
    {code::kArchiveFailed, "error archiving log: %s"},
    {code::kManualArchiveNoLog, "manual archiving needs ARCHIVELOG mode"},
    {code::kNothingToArchive, "there are no logs that need archiving"},
    {code::kInvalidDebugCommand, "command %s is not valid"},
    {code::kNotAContainer, "operation only allowed in a container database"},
    {code::kFromPluggable, "operation not allowed from within a pluggable database"},
    {code::kRecoveryNotStarted, "media recovery not started"},
    {code::kPluggableNotFound, "pluggable database %s does not exist"},
    {code::kPluggableAlreadyOpen, "pluggable database %s already open"},
    {code::kPluggableAlreadyClosed, "pluggable database %s already closed"},
    {code::kNoCreateSession, "user %s lacks CREATE SESSION privilege; logon denied"},
    {code::kBadBindVariable, "illegal variable name/number"},
    {code::kNullInsert, "cannot insert NULL into (%s)"},
    {code::kNoDataFound, "no data found"},
    {code::kFetchedNull, "fetched column value is NULL"},
    {code::kTruncated, "fetched column value was truncated"},
    {code::kValueTooLargeForPrecision, "value larger than specified precision allowed for this column"},
    {code::kDataBlockCorrupt, "database file is damaged: %s"},
    {code::kTempSpace, "unable to extend temp segment by %s in tablespace TEMP"},
    {code::kInvalidNumber, "invalid number"},
    {code::kDivisorZero, "divisor is equal to zero"},
    {code::kMissingExpression, "missing expression"},
    {code::kCommentNotTerminated, "comment not terminated properly"},
    {code::kInconsistentTypes, "inconsistent datatypes: %s"},
    {code::kBindInDdl, "bind variables not allowed for data definition operations"},
    {code::kIntegerOverflow, "converting column overflows integer datatype"},
    {code::kUnterminatedString, "quoted string not properly terminated"},
    {code::kUnterminatedIdentifier, "missing double quote in identifier"},
    {code::kPrecisionOutOfRange, "numeric precision specifier is out of range (1 to 38)"},
    {code::kScaleOutOfRange, "numeric scale specifier is out of range (-84 to 127)"},
    {code::kDateFormatNotRecognised, "date format not recognized"},
    {code::kDateNotValid, "a non-numeric character was found where a number was expected"},
    {code::kUserNotFound, "user %s does not exist"},
    {code::kUserNameConflict, "user name %s conflicts with another user or role name"},
    {code::kCheckViolated, "check constraint (%s) violated"},
    {code::kParentKeyNotFound, "integrity constraint (%s) violated - parent key not found"},
    {code::kChildRecordFound, "integrity constraint (%s) violated - child record found"},
    {code::kObjectNotFound, "object %s does not exist"},
    {code::kDatabaseLinkNotFound, "database link %s does not exist: the engine has none"},
    {code::kInvalidObjectForDescribe, "invalid object for describe: %s does not compile"},
    {code::kNotInSelectList, "variable not in select list"},
    {code::kUnimplemented, "not supported by this engine: %s"},
    {code::kNestedTooDeeply, "statement nested too deeply for this engine (%s)"},
    {code::kConnectByLoop, "CONNECT BY loop in user data"},
    {code::kXQueryFailed, "error while evaluating the XQuery expression: %s"},
    {code::kXQueryNotSupported, "not in the XQuery subset this engine runs (XPath 1.0): %s"},
    {code::kXmlParseFailed, "XML parsing failed: %s"},
    {code::kXmlProcessing, "error occurred in XML processing: %s"},
    {code::kNotConnected, "not connected to ZENDAL"},
    {code::kOutOfMemory, "out of engine memory"},
    {code::kIoError, "input/output error on a database file: %s"},
    {code::kSerialise, "cannot serialize access for this transaction"},
    {code::kCannotResolve, "could not resolve the connect identifier specified"},
    {code::kNoIdentifier, "no database named: give a connect identifier or set TWO_TASK or ZENDAL_SID"},
    {code::kValueTooLarge, "value too large for column %s"},
    {code::kReadOnly, "database or schema open for read-only access"},
    {code::kArgumentInvalid, "argument %s is null, invalid, or out of range"},
    {code::kInvalidLob, "invalid LOB locator specified"},
    {code::kNotExecuted, "statement handle not executed"},
    {code::kNotPrepared, "statement handle not prepared"},
    {code::kFetchOutOfSequence, "fetch out of sequence"},
    {code::kAccountLocked, "the account is locked"},
    {code::kPasswordExpired, "the password has expired"},
    {code::kPasswordWillExpire, "the password will expire within %s days"},
    {code::kPasswordReused, "the new password cannot be the same as the old one"},
    {code::kInvalidOldPassword, "invalid old password"},
    {code::kEditionNotFound, "edition %s does not exist"},
    {code::kInvalidHandleType, "invalid handle or attribute type"},
    {code::kAlreadyAttached, "already attached to a database"},
    {code::kSessionActive, "user session already authenticated"},
    {code::kMissingSelect, "missing SELECT keyword"},
    {code::kIndexNotFound, "specified index does not exist"},
    {code::kColumnExists, "column being added already exists in table"},
    {code::kModifyNeedsEmpty, "column to be modified must be empty to change datatype"},
    {code::kModifyPrecisionNeedsEmpty, "column to be modified must be empty to decrease precision or scale"},
    {code::kCannotDecreaseLength, "cannot decrease column length because some value is too big"},
    {code::kAlreadyNotNull, "column to be modified to NOT NULL is already NOT NULL"},
    {code::kNullsFound, "column contains NULL values; cannot alter to NOT NULL"},
    {code::kAlreadyNullable, "column to be modified to NULL cannot be modified to NULL"},
    {code::kUniqueIndexDuplicates, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
    {code::kColumnNameCount, "invalid number of column names specified"},
    {code::kMandatoryColumnNotEmpty, "table must be empty to add mandatory (NOT NULL) column"},
    {code::kSubqueryNotAllowed, "subquery not allowed here"},
    {code::kReferenceColumnCount, "number of referencing columns must match referenced columns"},
    {code::kOnePrimaryKey, "a table can have only one primary key"},
    {code::kConstraintNameInUse, "name already used by an existing constraint"},
    {code::kTruncateReferenced, "unique/primary keys in table referenced by enabled foreign keys"},
    {code::kNoPrimaryKey, "referenced table does not have a primary key"},
    {code::kNoMatchingKey, "no matching unique or primary key for this column-list"},
    {code::kKeyReferenced, "this unique/primary key is referenced by some foreign keys"},
    {code::kCheckVariable, "date or system variable wrongly specified in CHECK constraint"},
    {code::kCannotValidateCheck, "cannot validate (%s) - check constraint violated"},
    {code::kCannotEnableNulls, "cannot enable (%s) - null values found"},
    {code::kCannotValidateParent, "cannot validate (%s) - parent keys not found"},
    {code::kCannotValidateDuplicates, "cannot validate (%s) - duplicate keys found"},
    {code::kIndexEnforcesKey, "cannot drop index used for enforcement of unique/primary key"},
    {code::kConstraintNotFound, "cannot drop or change constraint - nonexistent constraint"},
    {code::kReferencedByForeignKeys, "unique/primary keys in table referenced by foreign keys"},
    {code::kRecycleBinObject, "an object in the recycle bin takes no DDL: flash it back or purge it"},
    {code::kNotInRecycleBinFlashback, "object not in the recycle bin"},
    {code::kNotInRecycleBinPurge, "object not in the recycle bin"},
    {code::kOriginalNameInUse, "the original name is used by an existing object"},
    {code::kCannotDropAllColumns, "cannot drop all columns in a table"},
    {code::kMultiColumnConstraint, "column is referenced in a multi-column constraint"},
    {code::kParentKeyColumn, "cannot drop parent key column"},
    {code::kFault, "injected fault"},
    // Dates and ALTER SESSION.
    {code::kDatePlusDate, "a date cannot be added to a date"},
    {code::kFormatCodeTwice, "format code appears twice"},
    {code::kNotInDateInput, "format code cannot appear in date input format"},
    {code::kFormatPictureEnds, "date format picture ends before converting entire input string"},
    {code::kDateFieldConflict, "a day of week, day of year or Julian date conflicts with the other fields"},
    {code::kInputTooShort, "input value not long enough for date format"},
    {code::kYearOutOfRange, "(full) year must be between -4713 and +9999, and not be 0"},
    {code::kNotValidMonth, "not a valid month"},
    {code::kNotValidDayOfWeek, "not a valid day of the week"},
    {code::kDayOfMonth, "day of month must be between 1 and last day of month"},
    {code::kDayOfYearOutOfRange, "day of year must be between 1 and 365 (366 for leap year)"},
    {code::kHourOutOfRange, "hour must be between 0 and 23"},
    {code::kMinuteOutOfRange, "minutes must be between 0 and 59"},
    {code::kSecondOutOfRange, "seconds must be between 0 and 59"},
    {code::kSecondsOfDayOutOfRange, "seconds in day must be between 0 and 86399"},
    {code::kJulianDayOutOfRange, "julian date must be between 1 and 5373484"},
    {code::kLiteralMismatch, "literal does not match format string"},
    {code::kNumberLengthMismatch, "the numeric value does not match the length of the format item"},
    {code::kZoneOutOfRange, "time zone offset out of range"},
    {code::kParameterValueInvalid, "parameter cannot be modified because specified value is invalid: %s"},
    {code::kAlterSessionOption, "invalid option for ALTER SESSION: %s"},
    {code::kNlsParameter, "invalid NLS parameter string used in SQL function"},
    {code::kNlsEnvironment, "unknown NLS value: %s"},
    {code::kExtractField, "invalid extract field %s for extract source"},
    // System privileges.
    {code::kInvalidPrivilege, "missing or invalid privilege"},
    {code::kSystemPrivilegeNotGranted, "system privileges not granted to '%s'"},
    // User-defined types.
    {code::kExecuteOnTable, "EXECUTE privilege not allowed for tables"},
    {code::kTypePrivilege, "only EXECUTE privileges are valid for types"},
    {code::kTypeHasDependents, "cannot drop or replace a type with type or table dependents"},
    {code::kConstructorArguments, "incorrect number of arguments for the default constructor of %s"},
    {code::kNotObjectOrRef, "not an object or REF: %s"},
    {code::kVarrayLimit, "exceeded the maximum VARRAY limit"},
    {code::kNestedTableStorage, "must specify a table name for the nested table column %s"},
    {code::kXmlParse, "XML parsing failed: %s"},
    {code::kInvalidTableName, "invalid table name"},
    {code::kMissingKeyword, "missing keyword"},
    {code::kMissingLeftParenthesis, "missing left parenthesis"},
    {code::kMissingRightParenthesis, "missing right parenthesis"},
    {code::kMissingEqualSign, "missing equal sign"},
    {code::kMergeUnstable, "unable to get a stable set of rows in the source tables"},
    {code::kArgumentOutOfRange, "argument '%s' is out of range"},
    {code::kTrimSetTooLong, "trim set should have only one character"},
    {code::kMergeOnColumnUpdated, "Columns referenced in the ON Clause cannot be updated: %s"},
    {code::kTooManyValues, "too many values"},
    {code::kNotEnoughValues, "not enough values"},
    {code::kNotGroupByExpression, "not a GROUP BY expression"},
    {code::kFromNotFound, "FROM keyword not found where expected"},
    {code::kMissingInto, "missing INTO keyword"},
    {code::kNotSingleGroup, "not a single-group group function"},
    {code::kOrderByPosition, "ORDER BY item must be the number of a SELECT-list expression"},
    {code::kSequenceNotAllowed, "sequence number not allowed here"},
    {code::kUnitNotAllowed, "procedure, function, package, or type is not allowed here"},
    {code::kViewHasErrors, "view %s has errors"},
    {code::kTransactionInsideStatement, "cannot perform a DDL, commit or rollback inside a query or DML"},
    {code::kWindowNotAllowed, "window functions are not allowed here"},
    // Kavel (engine/kavel).
    {6550, "%s"},
    {6512, "at %s"},
    {1422, "exact fetch returns more than requested number of rows"},
    {1476, "divisor is equal to zero"},
    {6502, "numeric or value error: %s"},
    {6592, "CASE not found while executing CASE statement"},
    {6511, "cursor already open"},
    {1001, "invalid cursor"},
    {6503, "function returned without value"},
    {6510, "unhandled user-defined exception"},
    {6530, "reference to an uninitialized composite"},
    {24344, "success with compilation error"},
    {20000, "%s"},
};

}  // namespace

// Scans from the top and returns a view of the literal without copying it. A caller that wants to
// change the text makes its own string first, as both forms of raise do. Codes outside the table
// get an answer as well, so the result is never empty.
std::string_view standardText(int32_t c) {
    for (const auto& e : kTexts)
        if (e.code == c) return e.text;
    // The fallback has no "%s", so a detail raised with an unlisted code is appended: the detail
    // "x" gives "unexpected engine condition: x".
    return "unexpected engine condition";
}

// Builds the message for a code when there is no detail to put in. The span from start to end is
// what will be cut: it begins as the two characters of "%s" and grows over the brackets, blanks or
// colon that would look odd without a detail. Texts without the marker are recorded as they stand.
int raise(Diag& d, int32_t c) {
    // A copy, because the table's text is constant and the cut below is made in place.
    std::string t(standardText(c));
    // A text that expects a detail but got none loses the placeholder.
    if (auto p = t.find("%s"); p != std::string::npos) {
        // One past the marker; from here on end always names the first character that is kept.
        size_t end = p + 2;
        size_t start = p;
        // Brackets go only as a matching pair that encloses the marker directly. In "unique
        // constraint (%s) violated" the marker is at 19, so the characters at 18 and 21 are
        // compared, and the span grows from 19..21 to 18..22. The size test comes first because a
        // marker at the very end has no character after it to look at.
        if (start > 0 && end < t.size() &&
            ((t[start - 1] == '(' && t[end] == ')') || (t[start - 1] == '[' && t[end] == ']'))) {
            // Both ends move together, so one bracket is never left behind without the other. The
            // blank before the bracket is then taken by the next loop, which gives "unique
            // constraint violated": the blank after the bracket stays and still parts the words.
            --start;
            ++end;
        }
        while (start > 0 && t[start - 1] == ' ') --start;
        // With nothing before the marker, the punctuation to lose is on its right. For "%s:
        // invalid identifier" end moves from 2 to 4 and the message is "invalid identifier". A
        // text of "%s" alone ends here with an empty message.
        if (start == 0) {
            while (end < t.size() && (t[end] == ':' || t[end] == ' ')) ++end;
        } else if (end == t.size() && t[start - 1] == ':') {
            // Reached only after the blanks before the marker were taken, which is why the colon
            // can be tested directly at start - 1. The test at the start of the chain has already
            // made sure that start is above 0.
            --start;   // "... file: %s" ends at the word before the colon
        }
        // For a marker in the middle only the blank on its left was added to the span, so "user %s
        // does not exist" closes up to "user does not exist" with one blank between the words.
        t.erase(start, end - start);
    }
    // Records are added at the end and earlier ones are kept. Diag::firstCode reads the front, so
    // the first error raised in a call is the one that stands for it, and later records only add
    // to the explanation. The parse-error offset is not touched here; whoever knows it must set
    // it.
    d.records.push_back({c, std::move(t)});
    return kError;
}

// Builds the message for a code with its detail. Unlike the form without one, it leaves the words
// and brackets round the marker alone, so the detail should not be empty when the text has a
// marker; warn picks the other form in that case.
int raise(Diag& d, int32_t c, std::string_view detail) {
    std::string t(standardText(c));
    // The search runs on the standard text before the detail is in it. A "%s" that happens to be
    // part of the detail is therefore kept as plain characters.
    if (auto p = t.find("%s"); p != std::string::npos) {
        // Replaces the two characters of the marker by a detail of whatever length: 42000 with its
        // detail "SALES" would not shift anything but the rest of the text, as in "sequence
        // SALES.CURRVAL is not yet defined in this session".
        t.replace(p, 2, detail);
    } else if (!detail.empty()) {
        // A text without a marker still carries the detail: kInvalidDatatype with "FOO" gives
        // "invalid datatype: FOO". An empty detail adds nothing, not even the colon.
        t += ": ";
        t += detail;
    }
    // The text is moved into the record and t is not used after this.
    d.records.push_back({c, std::move(t)});
    return kError;
}

// Adds a record just as an error does; nothing in the record marks it as a warning. The difference
// lies in the returned status alone, so a caller has to pass that status on for the call to count
// as done.
int warn(Diag& d, int32_t c, std::string_view detail) {
    // The declaration defaults detail to an empty view. Choosing the form without a detail then
    // removes the marker and its brackets, where the other form would put nothing between them and
    // leave "()".
    if (detail.empty())
        raise(d, c);
    else
        raise(d, c, detail);
    // The kError that raise returned is dropped on purpose of the contract: the operation did
    // succeed, and a caller that compares with kOk alone would still see that there is something
    // to read.
    return kSuccessWithInfo;
}

// Puts the prefix before the text at the moment the message is shown, so that code and text stay
// apart in the record until then.
std::string formatRecord(const DiagRecord& r) {
    // Room for the longest case: four characters of "ZDL-", eleven for the lowest 32-bit number
    // with its sign, two for ": " and the closing zero make 18.
    char prefix[24];
    // At least five digits, filled with zeros on the left: 1476 gives "ZDL-01476: " and 24344
    // gives "ZDL-24344: ". The cast matches the argument to %d.
    std::snprintf(prefix, sizeof prefix, "ZDL-%05d: ", static_cast<int>(r.code));
    return prefix + r.text;
}

}  // namespace zeng
