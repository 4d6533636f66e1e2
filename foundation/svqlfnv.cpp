/*
** File-name checks and expansion (svqlfnvc, svqlfnvedx).  The expansion is
** the file layer's byte loop over environment references and the
** installation home; no shell ever sees a name.  A name that does not expand
** completely within the 511-byte limit is a failure: the caller gets the
** partial text for its message and must not open it, since a partly
** expanded name may well be another file.
*/
#include <cstring>
#include <strings.h>

#include "platform/file/file.h"
#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlstr.h"

namespace {

constexpr uint32_t kWorkSize = FNV_NAME_LIMIT + 1;

/* Copies the name into work, putting a backslash before every ESCCHAR when
** ESCCHAR is one of the characters the expansion gives a meaning to, so that
** it is taken literally.  false when the copy does not fit. */
bool escapeCopy(char escChar, const char *name, size_t length, char *work)
{
    bool special = escChar == '$' || escChar == '@' || escChar == '?';
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        if (special && name[i] == escChar) {
            if (out + 1 >= kWorkSize)
                return false;
            work[out++] = '\\';
        }
        if (out + 1 >= kWorkSize)
            return false;
        work[out++] = name[i];
    }
    work[out] = '\0';
    return true;
}

/* Escapes and expands one name into result; a file-layer status. */
int expandOnce(char escChar, const char *name, size_t length, char *result, size_t *resultLength)
{
    char work[kWorkSize];
    if (!escapeCopy(escChar, name, length, work)) {
        /* What fits of the name stands in the result for messages. */
        size_t n = length < kWorkSize - 1 ? length : kWorkSize - 1;
        std::memcpy(result, name, n);
        result[n] = '\0';
        *resultLength = n;
        return zfile::kFileTooLong;
    }
    *resultLength = 0;
    return zfile::osExpandName(work, result, kWorkSize, resultLength);
}

uint32_t failWith(int *status, int code, char *out, uint32_t size, const char *partial)
{
    if (status != nullptr)
        *status = code;
    if (partial != nullptr && partial[0] != '\0' && size > 0) {
        size_t n = std::strlen(partial);
        if (n > size - 1)
            n = size - 1;
        std::memcpy(out, partial, n);
        out[n] = '\0';
    } else if (size > 0) {
        out[0] = '\0';
    }
    return 0;
}

} // namespace

int svqlfnvc(OsContext *os, const char *name, int purpose)
{
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    if (purpose == FNV_START)
        return 1;
    if (purpose < FNV_SPOOL || purpose > FNV_OTHER) {
        if (ctx != nullptr)
            vqlieri(ctx, 2015, 1, 0);
        return 0;
    }
    if (name == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    for (znls::Iter it = znls::nlsIterOpen(lang, name, -1); !znls::nlsIterAtEnd(it); znls::nlsIterNext(it))
        if (znls::nlsIterIsSpace(it))
            return 0;
    return 1;
}

uint32_t svqlfnvedx(OsContext *os, int *status, char *out, uint32_t size, const char *name,
                    const char *defaultExtension)
{
    if (status != nullptr)
        *status = zfile::kFileOk;
    if (name == nullptr || out == nullptr || size == 0 || name[0] == '\0') {
        if (status != nullptr)
            *status = zfile::kFileBadArgument;
        return 0;
    }
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    char escChar = ctx != nullptr ? ctx->set.escChar : '\0';

    char result[kWorkSize];
    size_t length = 0;
    size_t nameLength = std::strlen(name);
    int rc = expandOnce(escChar, name, nameLength, result, &length);
    if (rc != zfile::kFileOk)
        return failWith(status, rc, out, size, result);

    zfile::FileNameParts parts;
    rc = zfile::osSplitFileName(std::string_view(result, length), &parts);
    if (rc != zfile::kFileOk)
        return failWith(status, rc, out, size, result);

    const char *extension = defaultExtension != nullptr ? defaultExtension : "";
    size_t extensionLength = std::strlen(extension);
    char withExtension[kWorkSize];
    const char *current = result;
    if (!parts.hasExtension && extensionLength > 0 &&
        !(parts.directory.size() == 5 && strncasecmp(parts.directory.data(), "/dev/", 5) == 0)) {
        /* The name gets the extension and is expanded again as a whole, so
        ** that ESCCHAR and the limit apply to what is opened. */
        if (nameLength + 1 + extensionLength >= kWorkSize || length + 1 + extensionLength >= kWorkSize)
            return failWith(status, zfile::kFileTooLong, out, size, result);
        char named[kWorkSize];
        std::memcpy(named, name, nameLength);
        named[nameLength] = '.';
        std::memcpy(named + nameLength + 1, extension, extensionLength);
        size_t namedLength = nameLength + 1 + extensionLength;
        named[namedLength] = '\0';
        rc = expandOnce(escChar, named, namedLength, withExtension, &length);
        if (rc != zfile::kFileOk)
            return failWith(status, rc, out, size, withExtension);
        rc = zfile::osSplitFileName(std::string_view(withExtension, length), &parts);
        if (rc != zfile::kFileOk)
            return failWith(status, rc, out, size, withExtension);
        current = withExtension;
    }

    size_t built = 0;
    rc = zfile::osBuildFileName(parts, out, size, &built);
    if (rc != zfile::kFileOk)
        return failWith(status, rc, out, size, current);
    return static_cast<uint32_t>(built);
}
