// What the fuzz targets share: the input as a text (libFuzzer's bytes are
// not NUL-terminated), a fresh embedded instance with quiet callbacks, and a
// private ZENDAL_HOME so that nothing a target runs reaches a real database
// or the caller's files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "include/quillet_embed.h"

namespace fuzzsupport {

// The bytes up to the first NUL, which the texts a user types never hold.
inline std::string textOf(const uint8_t *data, size_t size)
{
    const void *nul = std::memchr(data, 0, size);
    size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data) : size;
    return std::string(reinterpret_cast<const char *>(data), n);
}

// The first line of the text (an option reader's operands never span lines).
inline std::string firstLine(std::string text)
{
    size_t nl = text.find_first_of("\r\n");
    if (nl != std::string::npos)
        text.resize(nl);
    return text;
}

// Removes the private home when the process ends (libFuzzer ends a run
// through exit), so that a run leaves nothing behind in the temporary
// directory.
inline void removePrivateHome();

// An empty directory made once per process as ZENDAL_HOME (and HOME, where
// the client looks for its profiles and history), under TMPDIR when it is
// set (tools/fuzz gives each run its own, removed after the run, for what a
// crashed process cannot remove itself).
inline const std::string &privateHome()
{
    static const std::string dir = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillet-fuzz-XXXXXX";
        const char *made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            std::abort();
        std::string d = made;
        ::setenv("ZENDAL_HOME", d.c_str(), 1);
        ::setenv("HOME", d.c_str(), 1);
        ::unsetenv("TWO_TASK");
        ::unsetenv("ZENDAL_SID");
        ::unsetenv("ZENDAL_PATH");
        return d;
    }();
    // Registered once the path is made, so that it runs before the path's
    // own destructor at exit.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(removePrivateHome) == 0;
    return dir;
}

inline void removePrivateHome()
{
    std::error_code ec;
    std::filesystem::remove_all(privateHome(), ec);
}

inline int quietOutput(OsContext *, OutputRequest *)
{
    return 0;
}

// Every read meets the end of input; a key or pause request is answered.
inline int endOfInput(OsContext *, InputRequest *request)
{
    request->length = 0;
    if (request->mode == 3 || request->mode == 4)
        return 0;
    request->status = 1;
    return 1;
}

// Runs the text on a fresh instance at the highest RESTRICT level (no HOST,
// no files read or written), not connected, and destroys it.
inline void runOnFreshInstance(const std::string &text)
{
    privateHome();
    ClientContext *ctx = nullptr;
    if (svqlmInitiate(&ctx, 3, QUILLET_INTERFACE_11, nullptr, nullptr, nullptr, quietOutput, endOfInput,
                      QUILLET_MODE_EMBEDDED) != 0)
        return;
    svqlmExecute(ctx, text.c_str());
    svqlmTerminate(ctx);
}

} // namespace fuzzsupport

#include "driver/vqlini.h"
#include "vqlctx.h"

namespace fuzzsupport {

// A bare instance record for the targets that call one module directly;
// its reads meet the end of input, so a prompt never waits on the terminal.
inline ClientContext *bareInstance()
{
    privateHome();
    OsContext *os = svqlcxa(1, nullptr, nullptr, nullptr, quietOutput, endOfInput);
    if (os == nullptr)
        return nullptr;
    ClientContext *ctx = vqlini(os);
    if (ctx == nullptr)
        return nullptr;
    ctx->libraryInstance = 1;
    return ctx;
}

} // namespace fuzzsupport
