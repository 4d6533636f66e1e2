// Placeholder bodies of the number service while the real ones are written:
// every operation reports badNumber so callers can compile against the API.
#include "platform/number/number.h"

#include <cstring>

namespace znum {

// Gives the number API linkable bodies: the arithmetic, conversion and formatting calls ignore
// their inputs and return a fixed status, -1, 0 or an empty string, leaving their output arguments
// unwritten. Only the equality operator, numZero and the two sign tests look at or build a Number.
// Those tests share one convention with numZero: the first data byte carries the sign, and 0x80
// alone is zero.
const char* statusName(Status) { return "unimplemented"; }
bool operator==(const Number& a, const Number& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Sets only the length and first byte, the same pattern numIsZero looks for.
Number numZero() { Number n; n.len = 1; n.data[0] = 0x80; return n; }
bool numIsZero(const Number& n) { return n.len == 1 && n.data[0] == 0x80; }
// The length test comes first, so an empty number is neither negative nor zero. A first byte of
// 0x7F gives true, 0x80 gives false.
bool numIsNegative(const Number& n) { return n.len > 0 && n.data[0] < 0x80; }
Status numFromBytes(const uint8_t*, size_t, Number&) { return Status::badNumber; }
Status numFromText(std::string_view, Number&, size_t*) { return Status::badNumber; }
Status numFromInt(int64_t, Number&) { return Status::badNumber; }
Status numFromDouble(double, Number&) { return Status::badNumber; }
Status numToTextCanonical(const Number&, char*, size_t, size_t*) { return Status::badNumber; }
// There is no status here, so an empty string is the caller's only sign of failure.
std::string numToString(const Number&) { return {}; }
Status numToInt(const Number&, int64_t&) { return Status::badNumber; }
Status numToUint32(const Number&, uint32_t&) { return Status::badNumber; }
Status numToDouble(const Number&, double&) { return Status::badNumber; }
Status numAdd(const Number&, const Number&, Number&) { return Status::badNumber; }
Status numSubtract(const Number&, const Number&, Number&) { return Status::badNumber; }
Status numMultiply(const Number&, const Number&, Number&) { return Status::badNumber; }
Status numDivide(const Number&, const Number&, Number&) { return Status::badNumber; }
Status numSqrt(const Number&, Number&) { return Status::badNumber; }
Status numNegate(const Number&, Number&) { return Status::badNumber; }
Status numAbs(const Number&, Number&) { return Status::badNumber; }
Status numRound(const Number&, int, Number&) { return Status::badNumber; }
Status numTrunc(const Number&, int, Number&) { return Status::badNumber; }
Status numCompare(const Number&, const Number&, int&) { return Status::badNumber; }
Status numToText(const Number&, int, char*, size_t) { return Status::badNumber; }
Status numToTextSized(const Number&, char*, size_t) { return Status::badNumber; }
// The Format argument keeps whatever the caller had in it.
Status numParseFormat(std::string_view, Format&) { return Status::badFormat; }
int numFormatWidth(const Format&, const Settings&) { return -1; }
int numFormatWidth(std::string_view, const Settings&) { return -1; }
Status numFormat(const Number&, const Format&, const Settings&, char*, size_t, size_t*) { return Status::badFormat; }
std::string numFormatToString(const Number&, const Format&, const Settings&) { return {}; }
Status numParseWithFormat(std::string_view, const Format*, const Settings&, Number&) { return Status::badText; }
int numCheckWithFormat(std::string_view, const Format&, const Settings&) { return 0; }

}  // namespace znum
