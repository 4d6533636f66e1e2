/*
** Completing an @@ name (svqlstaf): a name given with @@ inside a script
** names a file beside the calling script.  Each part the new name lacks
** (directory, extension) comes from the calling script's full name; a
** relative directory part is taken below the calling script's directory.
*/
#include <cstring>
#include <string>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "driver/vqlsta.h"

int svqlstaf(OsContext *, char *name, uint32_t size, const char *caller)
{
    if (name == nullptr || name[0] == '\0')
        return 1;
    const char *from = caller != nullptr ? caller : "";
    if (std::strlen(name) >= STA_NAME_SIZE || std::strlen(from) >= STA_NAME_SIZE)
        return 2;
    if (from[0] == '\0')
        return 0;  /* at the primary input a name stands as given */

    zfile::FileNameParts mine, theirs;
    std::string own(name), callerName(from);
    if (zfile::osSplitFileName(own, &mine) != zfile::kFileOk ||
        zfile::osSplitFileName(callerName, &theirs) != zfile::kFileOk)
        return 1;
    std::string directory;
    if (!mine.directory.empty() && mine.directory.front() == '/')
        directory = std::string(mine.directory);
    else
        directory = std::string(theirs.directory) + std::string(mine.directory);
    zfile::FileNameParts built;
    built.directory = directory;
    built.base = mine.base;
    if (mine.hasExtension) {
        built.extension = mine.extension;
        built.hasExtension = true;
    } else {
        built.extension = theirs.extension;
        built.hasExtension = theirs.hasExtension;
    }
    char out[STA_NAME_SIZE];
    size_t length = 0;
    if (zfile::osBuildFileName(built, out, sizeof out, &length) != zfile::kFileOk || length >= size)
        return 1;
    std::memcpy(name, out, length + 1);
    return 0;
}
