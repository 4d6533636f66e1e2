// The server error codes the engine raises.  The numbers are the ones the
// client tests for; the texts (in diag.cpp) are the engine's own.
#pragma once

#include <cstdint>

namespace zeng::code {

// Named error numbers that callers hand to raise, directly or through a helper such as errorAt in
// commands.cpp, which first stores the offset of the offending word. Being inline constexpr, they
// can be included from many sources without duplicate definitions. The list is not in numeric
// order, so search it for the number before adding one.
inline constexpr int32_t kUniqueViolated = 1;
inline constexpr int32_t kResourceBusy = 54;
inline constexpr int32_t kInternal = 600;
// Among other uses, raised for an ALTER SESSION SET item that lacks its "=" or value, and for a
// CREATE or ALTER USER clause that userClauses does not know.
inline constexpr int32_t kInvalidStatement = 900;
inline constexpr int32_t kInvalidDatatype = 902;
inline constexpr int32_t kInvalidLength = 910;
// Also covers names that fail their check in commands.cpp, where the detail text tells a savepoint
// name from a user name. A quoted savepoint name ends here too.
inline constexpr int32_t kInvalidIdentifier = 904;
inline constexpr int32_t kInvalidArgumentCount = 909;
inline constexpr int32_t kInvalidCharacter = 911;
inline constexpr int32_t kUnexpectedEnd = 921;
// Transaction control raises this for leftover words before it acts, so COMMIT WORK X commits
// nothing.
inline constexpr int32_t kNotProperlyEnded = 933;
inline constexpr int32_t kAmbiguousColumn = 918;
inline constexpr int32_t kDuplicateColumn = 957;
// ROLLBACK TO gives this both when no transaction is open and when the rollback itself fails; the
// inner diagnostics of that failure are not passed on.
inline constexpr int32_t kSavepointUnknown = 1086;
inline constexpr int32_t kNumericOverflow = 1426;
inline constexpr int32_t kColumnCountMismatch = 1789;
inline constexpr int32_t kGroupFunctionNotAllowed = 934;
inline constexpr int32_t kTableNotFound = 942;
inline constexpr int32_t kNameInUse = 955;
// Raised for CREATE USER without IDENTIFIED BY, and when the token after BY is not a quoted name,
// a word or a number, such as a string in single quotes.
inline constexpr int32_t kMissingPassword = 988;
inline constexpr int32_t kNullPassword = 1005;
inline constexpr int32_t kNotAllBound = 1008;
inline constexpr int32_t kNotLoggedOn = 1012;
inline constexpr int32_t kCancelled = 1013;
inline constexpr int32_t kInvalidLogon = 1017;
// Besides a session that may not manage users, this answers DROP USER for the session's own user
// or for the SYS schema, whatever the session's rights.
inline constexpr int32_t kInsufficientPrivileges = 1031;
inline constexpr int32_t kNotAvailable = 1034;
inline constexpr int32_t kNoCreateSession = 1045;
inline constexpr int32_t kBadBindVariable = 1036;
inline constexpr int32_t kNullInsert = 1400;
inline constexpr int32_t kNoDataFound = 1403;
inline constexpr int32_t kFetchedNull = 1405;
inline constexpr int32_t kTruncated = 1406;
inline constexpr int32_t kValueTooLargeForPrecision = 1438;
inline constexpr int32_t kDataBlockCorrupt = 1578;
inline constexpr int32_t kInvalidNumber = 1722;
inline constexpr int32_t kDivisorZero = 1476;
inline constexpr int32_t kMissingExpression = 936;
inline constexpr int32_t kCommentNotTerminated = 1742;
inline constexpr int32_t kInconsistentTypes = 932;
inline constexpr int32_t kBindInDdl = 1027;
inline constexpr int32_t kIntegerOverflow = 1455;
inline constexpr int32_t kUnterminatedString = 1756;
inline constexpr int32_t kUnterminatedIdentifier = 1740;
inline constexpr int32_t kPrecisionOutOfRange = 1727;
inline constexpr int32_t kScaleOutOfRange = 1728;
inline constexpr int32_t kDateFormatNotRecognised = 1821;
inline constexpr int32_t kDateNotValid = 1858;
inline constexpr int32_t kUserNotFound = 1918;
inline constexpr int32_t kUserNameConflict = 1920;
inline constexpr int32_t kCheckViolated = 2290;
inline constexpr int32_t kParentKeyNotFound = 2291;
inline constexpr int32_t kChildRecordFound = 2292;
inline constexpr int32_t kUnimplemented = 3001;
inline constexpr int32_t kNestedTooDeeply = 3002;
inline constexpr int32_t kObjectNotFound = 4043;
inline constexpr int32_t kNotInSelectList = 1007;
inline constexpr int32_t kNotConnected = 3114;
inline constexpr int32_t kOutOfMemory = 4030;
inline constexpr int32_t kIoError = 1115;
inline constexpr int32_t kSerialise = 8177;
inline constexpr int32_t kCannotResolve = 12154;
inline constexpr int32_t kNoIdentifier = 12162;
inline constexpr int32_t kValueTooLarge = 12899;
inline constexpr int32_t kReadOnly = 16000;
inline constexpr int32_t kArgumentInvalid = 21560;
inline constexpr int32_t kInvalidLob = 22275;
inline constexpr int32_t kNotExecuted = 24338;
inline constexpr int32_t kNotPrepared = 24337;
inline constexpr int32_t kFetchOutOfSequence = 1002;
inline constexpr int32_t kAccountLocked = 28000;
inline constexpr int32_t kPasswordExpired = 28001;
inline constexpr int32_t kPasswordWillExpire = 28002;
inline constexpr int32_t kPasswordReused = 28007;
inline constexpr int32_t kInvalidOldPassword = 28008;
inline constexpr int32_t kEditionNotFound = 38802;
inline constexpr int32_t kInvalidHandleType = 24315;
inline constexpr int32_t kAlreadyAttached = 24309;
inline constexpr int32_t kSessionActive = 24313;
inline constexpr int32_t kSequenceNotFound = 2289;
inline constexpr int32_t kCurrvalUndefined = 8002;
inline constexpr int32_t kSequenceExhausted = 8004;
inline constexpr int32_t kSequenceIncrement = 4002;
inline constexpr int32_t kSequenceLimits = 4004;
inline constexpr int32_t kSequenceStartLow = 4006;
inline constexpr int32_t kSequenceStartHigh = 4008;
inline constexpr int32_t kPublicSynonymNotFound = 1432;
inline constexpr int32_t kSynonymNotFound = 1434;
inline constexpr int32_t kRevokeNotGranted = 1927;
// Too large for 16 bits, whose limit is 65535, so a variable that holds these codes needs the full
// int32_t.
inline constexpr int32_t kFault = 99999;

}  // namespace zeng::code
