/*
** EXIT and QUIT: the end of the run, with a status and a commit or a
** rollback.  The status is a number, a substitution variable, a bind
** variable or one of SUCCESS, FAILURE and WARNING; a variable named like one
** of those words is used in its place, while COMMIT and ROLLBACK are always
** the transaction words.  A mistyped EXIT still ends the run, with status 1
** and without a rollback.
*/
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "exec/vqlbnd.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "driver/vqlexi.h"
#include "driver/vqlini.h"
#include "foundation/vqlkwd.h"
#include "exec/vqlses.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

// The values are the one-based rows of kWords as vqlkwd returns them, so the two lists must keep
// the same order. The first three also yield the exit status by subtraction.
enum : int { X_SUCCESS = 1, X_FAILURE, X_WARNING, X_COMMIT, X_ROLLBACK };

constexpr KeywordEntry kWords[] = {
    {"success", 0}, {"failure", 0}, {"warning", 0}, {"commit", 0}, {"rollback", 0}, {nullptr, 0},
};

enum class Mode { Commit, Rollback };

constexpr uint32_t kOperandSize = 512;
constexpr int32_t kVariableWidth = 240;

// The status is stored before vqlcex is called. The result is 1 for failures too, so the caller
// learns the outcome from exitStatus and not from the return value.
int end(ClientContext *ctx, int32_t status)
{
    ctx->exitStatus = status;
    vqlcex(ctx, 0);
    return 1;
}

// Callers return this result directly, which skips the rollback block at the end of vqlexi even
// when ROLLBACK was already parsed.
int usageFailure(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 582, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 583, 0);
    return end(ctx, 1);
}

int badValue(ClientContext *ctx, const char *what)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 584, 1, what);
    return usageFailure(ctx);
}

} // namespace

// Returns 1 and sets *status when the whole text is a number, trailing space allowed. Otherwise it
// returns 0 and leaves *status as it was. A fraction is cut toward zero, so "2.9" gives 2.
int vqlexinum(const ClientContext *ctx, const char *text, int32_t *status)
{
    char *stop = nullptr;
    float value = std::strtof(text, &stop);
    if (stop == text)
        return 0;
    while (vqlstrspace(ctx, *stop))
        ++stop;
    if (*stop != '\0')
        return 0;
    int32_t result;
    // NaN fails both range comparisons, so it must be caught before the cast, which is undefined
    // for values outside int32_t. The bounds are plus and minus 2 to the 31st, both exact as
    // floats; infinities are clamped by them as well.
    if (std::isnan(value))
        result = INT32_MIN;
    else if (value >= 2147483648.0f)
        result = INT32_MAX;
    else if (value < -2147483648.0f)
        result = INT32_MIN;
    else
        result = static_cast<int32_t>(value);
    *status = result;
    return 1;
}

int vqlexi(ClientContext *ctx, const char *text)
{
    ctx->exitSeen = 1;
    ctx->endOfInput = 0;
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    // This default holds for an operand without a transaction word: EXIT 3 commits whatever
    // exitCommit says. Only a bare EXIT consults that setting.
    Mode mode = Mode::Commit;
    int32_t status = 0;

    if (*p == '\0') {
        mode = ctx->set.exitCommit ? Mode::Commit : Mode::Rollback;
    } else {
        uint32_t used = 0;
        int word = vqlkwd(ctx, p, kWords, &used);
        // Once set, no second transaction word is looked for, so COMMIT ROLLBACK fails the check
        // for leftover text.
        bool modeGiven = false;
        if (word == X_COMMIT || word == X_ROLLBACK) {
            mode = word == X_COMMIT ? Mode::Commit : Mode::Rollback;
            p += used;
            modeGiven = true;
        } else if (vqlgnm(ctx, p, nullptr) != 0) {
            char operand[kOperandSize];
            int ok = 0;
            vqlstr(ctx, operand, sizeof operand, p, &ok);
            if (!ok)
                return usageFailure(ctx);
            if (!vqlexinum(ctx, operand, &status))
                return badValue(ctx, operand);
            p = vqlwfi(ctx, p);
        } else {
            char name[VARIABLE_NAME_LIMIT + 1] = {};
            const char *after = vqlgvn(ctx, name, p);
            SubstitutionVariable variable{};
            // The lookup comes before the status words are tested, which lets a variable named
            // like one of them win.
            if (name[0] != '\0' && vqlgvv(ctx, name, &variable)) {
                char area[kVariableWidth + 1] = {};
                // The value goes through text, so a variable whose formatted text is not a number
                // is rejected by name.
                vqlfmv(ctx, &variable, area, "9999999990", kVariableWidth);
                if (vqlgnm(ctx, area, nullptr) == 0 || !vqlexinum(ctx, area, &status))
                    return badValue(ctx, name);
                p = after;
            } else if (*p == ':') {
                char bind[VARIABLE_NAME_LIMIT + 1] = {};
                after = vqlgvn(ctx, bind, p + 1);
                if (bind[0] == '\0')
                    return usageFailure(ctx);
                // Result 1 means status now holds the bind variable's value. An unlisted result
                // reports an internal error and ends with status 1, without the usage text.
                switch (vqlbndnsb4(ctx, bind, static_cast<uint32_t>(std::strlen(bind)), &status)) {
                case 1:
                    break;
                case 2:
                    return usageFailure(ctx);
                case 3:
                    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 670, 0);
                    return usageFailure(ctx);
                default:
                    vqlieri(ctx, 2280, 1, 1, 0u);
                    return end(ctx, 1);
                }
                p = after;
            } else if (word == X_SUCCESS || word == X_FAILURE || word == X_WARNING) {
                // SUCCESS gives 0, FAILURE 1 and WARNING 3 - 1 = 2.
                status = word - X_SUCCESS;
                p += used;
            } else {
                return badValue(ctx, p);
            }
        }

        if (!modeGiven) {
            p = vqlwsk(ctx, p);
            if (*p != '\0') {
                word = vqlkwd(ctx, p, kWords, &used);
                if (word != X_COMMIT && word != X_ROLLBACK)
                    return usageFailure(ctx);
                mode = word == X_COMMIT ? Mode::Commit : Mode::Rollback;
                p += used;
            }
        }
        if (*vqlwsk(ctx, p) != '\0')
            return usageFailure(ctx);
    }

    /* A commit needs nothing here: the teardown's disconnect commits. */
    if (mode == Mode::Rollback) {
        // Feedback is zero only while the rollback runs, and is put back before the teardown in
        // end starts.
        uint32_t feedback = ctx->set.feedback;
        ctx->set.feedback = 0;
        if (vqlsesconnected(ctx->session))
            vql3ro(ctx, "");
        ctx->set.feedback = feedback;
    }
    return end(ctx, status);
}
