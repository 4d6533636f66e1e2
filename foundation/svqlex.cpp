/*
** Process exit and start-up failures.  A start-up failure is reported on the
** standard error stream with fixed English lines, because it may happen
** before any message file can be read.  Only the executable is ended; an
** instance inside an embedding program always returns.
*/
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include "vqlos.h"

namespace {

void writeStderr(const char *text, int length)
{
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, static_cast<size_t>(length));
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<int>(n);
    }
}

void writeLine(const char *line)
{
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, "%s", line);
    if (n > 0)
        writeStderr(buffer, n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1);
}

constexpr const char *kCategoryLines[] = {
    "QU2-0667: Message file qu1us.msb not found\n",
    "QU2-0667: Message file qu2us.msb not found\n",
    "Unable to allocate dynamic memory\n",
    "NLS initialization error\n",
    "Internal error\n",
    "Invalid NLS character set for this OS environment\n",
    "HTTP proxy setting has incorrect value\n",
    "Error loading message shared library\n",
};

} // namespace

void svqlexe(OsContext *os, int status)
{
    if (os != nullptr && os->runMode == OS_RUN_LIBRARY)
        return;
    svqlcxf(os);
    std::fflush(stdout);
    std::exit(status);
}

void svqlexa(OsContext *os, uint32_t category, uint32_t code)
{
    char first[64];
    int n = std::snprintf(first, sizeof first, "Error %u initializing Quillet\n", code);
    if (n > 0)
        writeStderr(first, n);
    writeLine(category < std::size(kCategoryLines) ? kCategoryLines[category] : "Unknown error\n");
    if (category == STARTUP_QU1_MESSAGES)
        writeLine("QU2-0750: You may need to set ZENDAL_HOME to your Zendal software directory\n");
    if (category == STARTUP_HTTP_PROXY)
        writeLine("QU2-1502: The HTTP proxy server specified by http_proxy is not accessible\n");

    if (os == nullptr || os->runMode != OS_RUN_LIBRARY) {
        svqlcxf(os);
        std::fflush(stdout);
        std::exit(1);
    }
}
