/*
** The COMPUTE accumulators: folding each row into the running values of
** every COMPUTE bound to the query, putting them back at a break, and the
** value of each function when a summary line is printed.  NUMBER columns
** keep exact decimal sums; BINARY_FLOAT and BINARY_DOUBLE columns keep
** their own arithmetic; text columns keep their least and greatest values.
*/
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlnls.h"
#include "report/vqlcom.h"
#include "report/vqlqry.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

namespace {

// Tells whether the record asks for function `a` or, when given, `b`; a `b` of 0 means there is no
// second choice. The fold routines use it to skip arithmetic that no requested function needs.
bool wants(const ComputeRecord *r, uint32_t a, uint32_t b = 0)
{
    for (uint32_t i = 0; i < r->functionCount; ++i)
        if (r->functions[i] == a || (b != 0 && r->functions[i] == b))
            return true;
    return false;
}

/* Byte order decides which text is smaller; a prefix sorts first. */
int compareText(const char *a, uint32_t al, const char *b, uint32_t bl)
{
    // Only the shared length is compared here. When those bytes agree, the lengths decide, so "ab"
    // against "abc" gives -1.
    int r = std::memcmp(a, b, std::min(al, bl));
    if (r != 0)
        return r;
    return al < bl ? -1 : al > bl ? 1 : 0;
}

// Stores a copy cut to ACCUM_TEXT_SIZE - 1 bytes, which leaves room for the terminator, and
// records the stored length rather than the original one.
void keepText(char *buffer, uint32_t *length, const char *value, uint32_t valueLength)
{
    uint32_t n = std::min(valueLength, ACCUM_TEXT_SIZE - 1);
    std::memcpy(buffer, value, n);
    buffer[n] = '\0';
    *length = n;
}

// Expects vqlcal to have counted the row already, so a rowCount of 1 means the first row since the
// reset. A value whose image cannot be read leaves the sums and extremes untouched.
void foldNumber(ComputeAccumulator *a, const SelectColumn *c)
{
    znum::Number v;
    if (znum::numFromImage(reinterpret_cast<const uint8_t *>(c->currentValue), c->rowSize, v) != znum::Status::ok)
        return;
    const ComputeRecord *r = a->compute;
    // Variance and deviation are worked out from the sum as well as the squares, so the sum is
    // kept for them even when neither SUM nor AVG was asked for.
    if (wants(r, COMPUTE_AVG, COMPUTE_SUM) || wants(r, COMPUTE_STD, COMPUTE_VARIANCE)) {
        znum::Number t;
        // The result goes to a temporary first, so the running sum is replaced only by an addition
        // that succeeded.
        if (znum::numAdd(a->sum, v, t) == znum::Status::ok)
            a->sum = t;
    }
    if (wants(r, COMPUTE_STD, COMPUTE_VARIANCE)) {
        znum::Number sq, t;
        if (znum::numMultiply(v, v, sq) == znum::Status::ok && znum::numAdd(a->sumOfSquares, sq, t) == znum::Status::ok)
            a->sumOfSquares = t;
    }
    int cmp = 0;
    // The first row replaces whatever an earlier group left, since vqlcalrst does not touch the
    // minimum. A len of 0 means no value has been taken yet, as after a null first row, and the
    // comparison is then skipped.
    if (wants(r, COMPUTE_MINIMUM) &&
        (a->rowCount == 1 || a->minimum.len == 0 ||
         (znum::numCompare(v, a->minimum, cmp) == znum::Status::ok && cmp < 0)))
        a->minimum = v;
    if (wants(r, COMPUTE_MAXIMUM) &&
        (a->rowCount == 1 || a->maximum.len == 0 ||
         (znum::numCompare(v, a->maximum, cmp) == znum::Status::ok && cmp > 0)))
        a->maximum = v;
}

// Follows the same first-row rule as foldNumber, with a stored length of 0 standing for no value
// yet.
void foldText(ComputeAccumulator *a, const SelectColumn *c)
{
    const ComputeRecord *r = a->compute;
    const char *v = c->currentValue;
    const uint32_t n = c->valueLength;
    if (wants(r, COMPUTE_MINIMUM) &&
        (a->rowCount == 1 || a->minimumLength == 0 || compareText(v, n, a->minimumText, a->minimumLength) < 0))
        keepText(a->minimumText, &a->minimumLength, v, n);
    if (wants(r, COMPUTE_MAXIMUM) &&
        (a->rowCount == 1 || a->maximumLength == 0 || compareText(v, n, a->maximumText, a->maximumLength) > 0))
        keepText(a->maximumText, &a->maximumLength, v, n);
}

/* A number result in the column's own display: its format, or NUMWIDTH. */
uint32_t showNumber(const ClientContext *ctx, const SelectColumn *c, const znum::Number &n, char *out, uint32_t size)
{
    // Needs a size of at least 1, or size - 1 would wrap around; vqlcalval turns away anything
    // below 2.
    const uint32_t width = std::min(c->valueWidth, size - 1);
    if ((c->flags & COLUMN_DEFAULT_NUMBER) || c->formatText == nullptr) {
        if (width == 0 || znum::numToText(n, static_cast<int>(width), out, size) != znum::Status::ok)
            return 0;
        // The decimal character is adjusted in the buffer itself, so the length is measured only
        // afterwards.
        vqlnlsdecimal(ctx, out, size);
        return static_cast<uint32_t>(std::strlen(out));
    }
    size_t length = 0;
    if (znum::numFormat(n, *vqlxdpfmt(const_cast<SelectColumn *>(c)), vqlnlsnumset(ctx), out, size, &length) !=
        znum::Status::ok)
        return 0;
    return static_cast<uint32_t>(length);
}

// One body serves both float types: the size of T selects the zfp routine at compile time. As in
// showNumber, a column with the default flag or no format is shown by width, and a failed
// conversion gives length 0.
template <class T>
uint32_t showFloat(const ClientContext *ctx, const SelectColumn *c, T v, char *out, uint32_t size)
{
    const uint32_t width = std::min(c->valueWidth, size - 1);
    zfp::Status s;
    size_t length = 0;
    if ((c->flags & COLUMN_DEFAULT_NUMBER) || c->formatText == nullptr) {
        if (width == 0)
            return 0;
        if constexpr (sizeof(T) == sizeof(float))
            s = zfp::fpFloatToText(v, static_cast<int>(width), out, size);
        else
            s = zfp::fpDoubleToText(v, static_cast<int>(width), out, size);
        vqlnlsdecimal(ctx, out, size);
        length = std::strlen(out);
    } else {
        const znum::Format &f = *vqlxdpfmt(const_cast<SelectColumn *>(c));
        if constexpr (sizeof(T) == sizeof(float))
            s = zfp::fpFloatToTextFormatted(v, f, vqlnlsnumset(ctx), out, size, &length);
        else
            s = zfp::fpDoubleToTextFormatted(v, f, vqlnlsnumset(ctx), out, size, &length);
    }
    return s == zfp::Status::ok ? static_cast<uint32_t>(length) : 0;
}

/* A count, in a number column's own width, else as plain digits. */
uint32_t showCount(const SelectColumn *c, uint32_t count, char *out, uint32_t size)
{
    if (c->displayType == DISPLAY_NUMBER || c->displayType == DISPLAY_FLOAT || c->displayType == DISPLAY_DOUBLE) {
        znum::Number n;
        const uint32_t width = std::min(c->valueWidth, size - 1);
        // A zero width or a failed conversion is no error here; control falls through to the plain
        // digits below.
        if (width > 0 && znum::numFromInt(count, n) == znum::Status::ok &&
            znum::numToText(n, static_cast<int>(width), out, size) == znum::Status::ok)
            return static_cast<uint32_t>(std::strlen(out));
    }
    int n = std::snprintf(out, size, "%u", count);
    // snprintf returns the length it wanted, not what it wrote. With size 4 and a count of 12345
    // it writes "123" and returns 5, so the result is limited to 3.
    return n > 0 ? std::min(static_cast<uint32_t>(n), size - 1) : 0;
}

/* The sample variance in exact decimals, never below 0. */
bool numberVariance(const ComputeAccumulator *a, znum::Number &out)
{
    // The caller must make sure the count is not 0, since n - 1 would wrap around; vqlcalval
    // returns earlier in that case.
    const uint32_t n = a->nonNullCount;
    // A single value has no spread, and the general formula would divide by n - 1 = 0.
    if (n == 1) {
        out = znum::numZero();
        return true;
    }
    znum::Number count, less, squareOfSum, quotient, difference;
    // Computes (sumOfSquares - sum * sum / n) / (n - 1). For 2, 4 and 6 the sum is 12 and the
    // squares add up to 56: 144 / 3 = 48, 56 - 48 = 8, and 8 / 2 = 4.
    if (znum::numFromInt(n, count) != znum::Status::ok || znum::numFromInt(n - 1, less) != znum::Status::ok ||
        znum::numMultiply(a->sum, a->sum, squareOfSum) != znum::Status::ok ||
        znum::numDivide(squareOfSum, count, quotient) != znum::Status::ok ||
        znum::numSubtract(a->sumOfSquares, quotient, difference) != znum::Status::ok ||
        znum::numDivide(difference, less, out) != znum::Status::ok)
        return false;
    // Rounding in the division can leave a result slightly below zero for nearly equal values, and
    // the square root taken for STD needs one that is not negative.
    if (znum::numIsNegative(out))
        out = znum::numZero();
    return true;
}

} // namespace

// Starts a new group. The number and text extremes are left as they are: setting rowCount to 0
// makes the next row count as the first, and that row either replaces them or, if null, empties
// them in vqlcal.
void vqlcalrst(ClientContext *, ComputeAccumulator *a)
{
    a->nonNullCount = 0;
    a->rowCount = 0;
    a->sum = znum::numZero();
    a->sumOfSquares = znum::numZero();
    zfp::fpSummaryReset(a->floats);
    zfp::fpSummaryReset(a->doubles);
}

// Folds the current row into the accumulators of one group: those with onPage 1 when the argument
// is 1, those with onPage 0 for any other argument.
int vqlcal(ClientContext *ctx, int onPage)
{
    for (ComputeAccumulator *a = ctx->computeAccumulators; a != nullptr; a = a->next) {
        if (a->onPage != (onPage == 1 ? 1 : 0))
            continue;
        const SelectColumn *c = a->column;
        // Counted before the null test, so NUMBER includes null rows, and before the fold, which
        // recognises the first row by a count of 1.
        a->rowCount += 1;
        if (c->valueLength == 0 || c->valueLength == 0xFFFFFFFFu) {
            // A null first row never reaches the fold, so the extremes of the previous group are
            // emptied here; otherwise they would be compared with this group's values.
            if (a->rowCount == 1) {
                a->minimum.len = 0;
                a->maximum.len = 0;
                a->minimumLength = 0;
                a->maximumLength = 0;
            }
            continue;
        }
        a->nonNullCount += 1;
        switch (a->kind) {
        case ACCUM_NUMBER:
            foldNumber(a, c);
            break;
        case ACCUM_FLOAT: {
            float v = 0;
            // Copied bytewise because the value buffer need not be aligned for a float.
            std::memcpy(&v, c->currentValue, sizeof v);
            zfp::fpSummaryAdd(a->floats, v);
            break;
        }
        case ACCUM_DOUBLE: {
            double v = 0;
            std::memcpy(&v, c->currentValue, sizeof v);
            zfp::fpSummaryAdd(a->doubles, v);
            break;
        }
        case ACCUM_TEXT:
            foldText(a, c);
            break;
        default:
            break;
        }
    }
    return 1;
}

// Counting works for a column of any kind and the numeric kinds take every function, while text
// has an order but no arithmetic and so takes only MINIMUM and MAXIMUM.
bool vqlcalapplies(const ComputeAccumulator *a, uint32_t function)
{
    if (function == COMPUTE_COUNT || function == COMPUTE_NUMBER)
        return true;
    if (a->kind == ACCUM_NUMBER || a->kind == ACCUM_FLOAT || a->kind == ACCUM_DOUBLE)
        return true;
    return a->kind == ACCUM_TEXT && (function == COMPUTE_MINIMUM || function == COMPUTE_MAXIMUM);
}

// Returns 1 when the function has a value and 0 when there is none to print. A value that could
// not be converted for display still gives 1, with *length 0.
int vqlcalval(ClientContext *ctx, const ComputeAccumulator *a, uint32_t function, char *out, uint32_t size,
              uint32_t *length)
{
    const SelectColumn *c = a->column;
    *length = 0;
    if (size < 2)
        return 0;
    out[0] = '\0';
    // The two counts are answered before the test for an empty group, so a group holding only
    // nulls still shows a COUNT of 0, while its SUM has no value.
    if (function == COMPUTE_COUNT) {
        *length = showCount(c, a->nonNullCount, out, size);
        return 1;
    }
    if (function == COMPUTE_NUMBER) {
        *length = showCount(c, a->rowCount, out, size);
        return 1;
    }
    if (a->nonNullCount == 0)
        return 0;
    switch (a->kind) {
    case ACCUM_NUMBER: {
        znum::Number v;
        switch (function) {
        case COMPUTE_AVG: {
            znum::Number n;
            // Nulls do not weigh on the average: 10, null and 20 give 30 / 2 = 15.
            if (znum::numFromInt(a->nonNullCount, n) != znum::Status::ok ||
                znum::numDivide(a->sum, n, v) != znum::Status::ok)
                return 0;
            break;
        }
        case COMPUTE_MINIMUM:
            v = a->minimum;
            break;
        case COMPUTE_MAXIMUM:
            v = a->maximum;
            break;
        case COMPUTE_SUM:
            v = a->sum;
            break;
        case COMPUTE_VARIANCE:
        case COMPUTE_STD: {
            if (!numberVariance(a, v))
                return 0;
            if (function == COMPUTE_STD) {
                znum::Number root;
                if (znum::numSqrt(v, root) != znum::Status::ok)
                    return 0;
                v = root;
            }
            break;
        }
        default:
            return 0;
        }
        if (v.len == 0)
            return 0;
        *length = showNumber(ctx, c, v, out, size);
        return 1;
    }
    case ACCUM_FLOAT:
    case ACCUM_DOUBLE: {
        const bool isFloat = a->kind == ACCUM_FLOAT;
        // Both variables may be filled below, but only the one matching the accumulator's kind is
        // shown.
        float f = 0;
        double d = 0;
        bool ok = false;
        switch (function) {
        case COMPUTE_AVG:
            ok = isFloat ? zfp::fpSummaryAverage(a->floats, f) : zfp::fpSummaryAverage(a->doubles, d);
            break;
        case COMPUTE_MINIMUM:
            // The float summaries carry their own flags for whether an extreme exists, in place of
            // the len test used for exact numbers.
            ok = isFloat ? a->floats.hasMinimum : a->doubles.hasMinimum;
            f = a->floats.minimum;
            d = a->doubles.minimum;
            break;
        case COMPUTE_MAXIMUM:
            ok = isFloat ? a->floats.hasMaximum : a->doubles.hasMaximum;
            f = a->floats.maximum;
            d = a->doubles.maximum;
            break;
        case COMPUTE_SUM:
            // The sum needs no flag, since at least one value that is not null has been counted by
            // this point.
            ok = true;
            f = a->floats.sum;
            d = a->doubles.sum;
            break;
        case COMPUTE_VARIANCE:
            ok = isFloat ? zfp::fpSummaryVariance(a->floats, f) : zfp::fpSummaryVariance(a->doubles, d);
            break;
        case COMPUTE_STD:
            ok = isFloat ? zfp::fpSummaryDeviation(a->floats, f) : zfp::fpSummaryDeviation(a->doubles, d);
            break;
        default:
            break;
        }
        if (!ok)
            return 0;
        *length = isFloat ? showFloat(ctx, c, f, out, size) : showFloat(ctx, c, d, out, size);
        return 1;
    }
    case ACCUM_TEXT: {
        // Any function other than MINIMUM picks the maximum for the moment; the test below then
        // rejects those that are neither.
        const char *text = function == COMPUTE_MINIMUM ? a->minimumText : a->maximumText;
        const uint32_t n = function == COMPUTE_MINIMUM ? a->minimumLength : a->maximumLength;
        if (n == 0 || (function != COMPUTE_MINIMUM && function != COMPUTE_MAXIMUM))
            return 0;
        const uint32_t copied = std::min(n, size - 1);
        std::memcpy(out, text, copied);
        out[copied] = '\0';
        *length = copied;
        return 1;
    }
    default:
        return 0;
    }
}
