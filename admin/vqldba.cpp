/*
** ARCHIVE LOG: LIST, START, STOP, NEXT, ALL or a log sequence number, with
** an optional destination, handed to the legacy archive call; LIST prints
** the log mode, the archiving and the log sequences the call returns.
*/
#include <cstring>

#include "admin/vqldb.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "platform/legacy/legacy.h"
#include "platform/nls/nls.h"
#include "vqlctx.h"

namespace {

// The mode argument of legacyArchiveLog; after the call it also decides which of the returned
// values are printed and under which message numbers.
enum : uint32_t { kStart = 1, kStop = 2, kSequence = 3, kNext = 4, kAll = 5, kList = 6 };

constexpr uint32_t kResultSize = 512;

/* The returned destination made NUL-terminated where the call left it
** without: after its length, or four bytes short of a full buffer (never
** inside a character). */
void terminate(ClientContext *ctx, char *text, uint16_t length)
{
    if (length > 0 && text[length - 1] == '\0')
        return;
    // A length of 511 puts the end on the last byte of the buffer; a length of 512 or more puts it
    // at 508, so the write below stays inside the buffer.
    uint32_t end = length >= kResultSize ? kResultSize - 4 : length;
    // In a multi-byte character set a byte position alone does not show where a character starts,
    // so the text is walked from its beginning. With three-byte characters throughout and an end
    // of 508, the walk stops at 507, after 169 whole characters.
    if (ctx->nlsLanguage != nullptr && (ctx->nlsLanguage->flags & znls::kCsMultiByte) != 0) {
        uint32_t at = 0;
        while (at < end) {
            size_t n = znls::nlsCharLen(*ctx->nlsLanguage, text + at, end - at);
            if (n == 0 || at + n > end)
                break;
            at += static_cast<uint32_t>(n);
        }
        end = at;
    }
    text[end] = '\0';
}

} // namespace

int vqldbal(ClientContext *ctx, const char *text)
{
    char word[DBA_WORD_SIZE];
    char destination[DBA_WORD_SIZE];
    // An empty destination stands for "none given" and is handed to the legacy call as a null
    // pointer.
    destination[0] = '\0';
    const char *p = text != nullptr ? text : "";
    int32_t token = DBA_END;
    p = vqldbcgtk(ctx, p, kArchiveLogKeywords, &token, word, sizeof word);
    uint32_t mode = 0;
    uint32_t sequence = 0;
    switch (token) {
    case DBA_LIST:
    case DBA_STOP: {
        int32_t next = DBA_END;
        // LIST and STOP take no operand: the text must end here, or message 716 is given and the
        // legacy call is not made.
        vqldbcgtk(ctx, p, kArchiveLogKeywords, &next, word, sizeof word);
        if (next != DBA_END) {
            vqldbcppe(ctx, 716);
            return 0;
        }
        mode = token == DBA_LIST ? kList : kStop;
        break;
    }
    case DBA_START: mode = kStart; break;
    case DBA_NEXT: mode = kNext; break;
    case DBA_ALL: mode = kAll; break;
    case DBA_NUMBER: {
        uint64_t value = 0;
        size_t length = std::strlen(word);
        if (ctx->nlsLanguage != nullptr)
            znls::nlsDigitsToInt(*ctx->nlsLanguage, word, length, &value);
        // A number too large for 32 bits is held at the maximum instead of wrapping: 4294967296
        // becomes 4294967295, not 0.
        sequence = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
        mode = kSequence;
        break;
    }
    case DBA_END:
        vqldbcppe(ctx, 716);
        return 0;
    // An operand that cannot begin the command, such as an unknown word, '=' or TO, gets message
    // 718, whereas a missing one gets 716.
    default:
        vqldbcppe(ctx, 718);
        return 0;
    }
    // These modes accept "destination" or "TO destination" and then the end of the text. START TO
    // /a and START /a leave the same destination; START /a /b is refused at the last check.
    if (mode == kStart || mode == kSequence || mode == kNext || mode == kAll) {
        int32_t next = DBA_END;
        p = vqldbcgtk(ctx, p, kArchiveLogKeywords, &next, word, sizeof word);
        if (next == DBA_TO) {
            p = vqldbcgtk(ctx, p, kArchiveLogKeywords, &next, word, sizeof word);
            // After TO a destination is required, and a keyword does not count as one: NEXT TO ALL
            // gives 716.
            if (next != DBA_WORD && next != DBA_NUMBER) {
                vqldbcppe(ctx, 716);
                return 0;
            }
        }
        if (next == DBA_WORD || next == DBA_NUMBER) {
            // The copy must come before the next read, which clears the word buffer. Both arrays
            // have DBA_WORD_SIZE bytes and the tokenizer zero-fills its buffer, so the terminator
            // comes along.
            std::memcpy(destination, word, sizeof destination);
            p = vqldbcgtk(ctx, p, kArchiveLogKeywords, &next, word, sizeof word);
        }
        if (next != DBA_END) {
            vqldbcppe(ctx, 716);
            return 0;
        }
    }

    char result[kResultSize] = {};
    uint16_t resultLength = 0;
    uint32_t value1 = 0, value2 = 0, value3 = 0, flag1 = 0, flag2 = 0;
    // Opens the legacy call bracket: the host data area has to be filled from the session before
    // the legacy call uses it.
    vqldbcs2h(ctx);
    uint32_t destinationLength = static_cast<uint32_t>(std::strlen(destination));
    if (legacyArchiveLog(ctx->hostDataArea, mode, mode == kSequence ? sequence : 0,
                         destinationLength > 0 ? destination : nullptr, destinationLength, result, kResultSize,
                         &resultLength, &value1, &value2, &value3, &flag1, &flag2) != 0) {
        // The error is read from the host data area inside the bracket, hence the 0 for no
        // conversion.
        vqldbcerr(ctx, 0);
        return 0;
    }
    vqldbch2s(ctx);
    if (mode == kList) {
        // Has to run before the destination is printed as a string, because the call reports a
        // length and may leave no terminator.
        terminate(ctx, result, resultLength);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, flag2 != 0 ? 719 : 720, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, flag1 != 0 ? 721 : 722, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 723, 1, result);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 724, 1, value3);
        // The first value is shown only when flag2 is set, the same flag that chose message 719
        // over 720.
        if (flag2 != 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 725, 1, value1);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 726, 1, value2);
    } else if (mode == kStart || mode == kStop || mode == kSequence) {
        // Only NEXT and ALL fall through to the two branches below. There a first value of 1 has
        // its own message without a number, and any other value is printed: 3 gives message 713
        // with 3.
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 727, 0);
    } else if (value1 == 1) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 712, 0);
    } else {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 713, 1, value1);
    }
    return 1;
}
