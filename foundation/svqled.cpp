/*
** The OS layer's part of EDIT: the name expansion, the default editor from
** EDITOR or VISUAL, and running the editor.  The editor gets the file as an
** argument of its own (an argument vector, no shell), so no file name can
** be split or read as shell syntax.
*/
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfop.h"
#include "state/vqledt.h"

uint32_t svqledx(OsContext *os, char *out, uint32_t size, const char *name, const char *extension)
{
    return svqlfnvedx(os, nullptr, out, size, name, extension);
}

int svqledr(ClientContext *ctx, const char *editor, const char *file)
{
    if (!ctx->libraryInstance)
        svqlflush(ctx);
    char *argv[] = {const_cast<char *>(editor), const_cast<char *>(file), nullptr};
    /* execvp, not posix_spawnp: a script without a "#!" line still runs as
    ** the system's shell script, as an editor named in EDITOR may be. */
    pid_t pid = fork();
    if (pid < 0)
        return errno;
    if (pid == 0) {
        execvp(editor, argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return ENOENT;
    return 0;
}

int svqlede(OsContext *, char *buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    const char *editor = std::getenv("EDITOR");
    if (editor == nullptr || editor[0] == '\0')
        editor = std::getenv("VISUAL");
    if (editor == nullptr || editor[0] == '\0')
        editor = "vi";
    size_t n = std::strlen(editor);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, editor, n);
    buffer[n] = '\0';
    buffer[size - 1] = '\0';
    return 0;
}
