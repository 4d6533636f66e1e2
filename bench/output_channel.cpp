// Rate of the output channel: one million report rows printed through vqlfmt
// to /dev/null, FLUSH ON and OFF, through the file layer and in the stdio
// mode of -F, beside a plain loop that writes the same bytes with one
// write(2) per 64 KiB.  Before timing, each configuration prints a prefix of
// the rows into memory and must give exactly the peer's bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/vqlini.h"
#include "foundation/vqlfmt.h"
#include "quillet.h"
#include "vqlctx.h"
#include "vqlos.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kCheckLines = 20000;
constexpr int kRounds = 3;
constexpr size_t kPeerChunk = 65536;

struct Config {
    const char *label;
    const char *language;
    bool stdio;
    bool flush;
};

constexpr Config kConfigs[] = {
    {"file layer, FLUSH ON", "AMERICAN_AMERICA.ASCII7", false, true},
    {"file layer, FLUSH OFF", "AMERICAN_AMERICA.ASCII7", false, false},
    {"stdio (-F), FLUSH ON", "AMERICAN_AMERICA.ASCII7", true, true},
    {"stdio (-F), FLUSH OFF", "AMERICAN_AMERICA.ASCII7", true, false},
    {"file layer UTF8, FLUSH ON", "AMERICAN_AMERICA.UTF8", false, true},
    {"file layer UTF8, FLUSH OFF", "AMERICAN_AMERICA.UTF8", false, false},
};

// Rows of 80 columns as the report writer pads them: the last column is
// short on most rows, so TRIMOUT and TAB have blanks to work on.
std::vector<std::string> makeRows()
{
    static const char *const kNames[] = {"ANDERSEN", "BLUM", "CASTELLANOS-RIVERA", "DUBOIS", "EKWUEME",
                                         "FUJIMORI", "GARCIA", "HOLM"};
    static const char *const kStatus[] = {"OPEN", "CLOSED", "", "HELD", "PENDING REVIEW"};
    std::vector<std::string> rows;
    rows.reserve(kLines);
    uint64_t x = 88172645463325252ULL;
    char row[128];
    for (int i = 0; i < kLines; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        int n = std::snprintf(row, sizeof row, "%10d %-20s %12.2f %02d-%02d-%04d %s", i, kNames[x % 8],
                              static_cast<double>(x % 10000000) / 100.0, static_cast<int>(x % 28) + 1,
                              static_cast<int>(x % 12) + 1, 1990 + static_cast<int>(x % 35), kStatus[x % 5]);
        std::string r(row, static_cast<size_t>(n));
        r.resize(80, ' ');
        rows.push_back(std::move(r));
    }
    return rows;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Prints `count` rows through one fresh instance in the given configuration;
// the terminal is whatever descriptor 1 is now.  Returns the seconds taken,
// or a negative figure when the instance could not be built.
double printRows(const Config &c, const std::vector<std::string> &rows, int count)
{
    setenv("ZENDAL_LANG", c.language, 1);
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, nullptr, nullptr, nullptr, nullptr, nullptr);
    ClientContext *ctx = os != nullptr ? vqlini(os) : nullptr;
    if (ctx == nullptr)
        return -1;
    // The executable's settings: the flush rule applies to it alone.
    ctx->libraryInstance = 0;
    ctx->set.flush = c.flush ? 1 : 0;
    if (c.stdio) {
        ctx->stdioMode = 1;
        ctx->stdioOutput = stdout;
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++)
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", rows[static_cast<size_t>(i)].c_str());
    svqlflush(ctx);
    double taken = seconds(start);
    ctx->libraryInstance = 1;
    vqlcex(ctx, 1);
    return taken;
}

double peerWrite(const std::string &bytes)
{
    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(kPeerChunk, bytes.size() - at);
        ssize_t w = ::write(1, bytes.data() + at, n);
        if (w <= 0)
            return -1;
        at += static_cast<size_t>(w);
    }
    return seconds(start);
}

// Runs fn with descriptor 1 on a memory file and returns what it wrote.
template <typename Fn>
std::string captured(Fn &&fn)
{
    std::fflush(stdout);
    int mem = memfd_create("bench_output", 0);
    int saved = ::dup(1);
    ::dup2(mem, 1);
    fn();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string out;
    off_t size = ::lseek(mem, 0, SEEK_END);
    out.resize(static_cast<size_t>(size));
    if (::pread(mem, out.data(), out.size(), 0) != size)
        out.clear();
    ::close(mem);
    return out;
}

}  // namespace

int main()
{
    std::vector<std::string> rows = makeRows();

    // The peer's bytes are the terminal output of the first configuration
    // for every row; each configuration must give the same for its prefix.
    std::string bytes = captured([&] { printRows(kConfigs[1], rows, kLines); });
    std::string prefix = captured([&] { printRows(kConfigs[1], rows, kCheckLines); });
    if (bytes.empty() || bytes.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "could not capture the output\n");
        return 1;
    }
    for (const Config &c : kConfigs) {
        if (captured([&] { printRows(c, rows, kCheckLines); }) != prefix) {
            std::fprintf(stderr, "%s: the output differs from the peer's bytes\n", c.label);
            return 1;
        }
    }

    // Timed runs print to /dev/null; the report goes to the original output.
    int report = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    if (report < 0 || null < 0 || ::dup2(null, 1) < 0) {
        std::fprintf(stderr, "cannot redirect the output to /dev/null\n");
        return 1;
    }
    FILE *out = fdopen(report, "w");
    std::fprintf(out, "%d rows of 80 columns, %zu bytes after TRIMOUT and TAB; best of %d alternating rounds\n",
                 kLines, bytes.size(), kRounds);
    std::fprintf(out, "%-28s %14s %14s %10s\n", "vqlfmt", "lines/s", "peer lines/s", "peer/ours");
    std::fflush(out);
    for (const Config &c : kConfigs) {
        double ours = 1e30, peer = 1e30;
        for (int r = 0; r < kRounds; r++) {
            double a = printRows(c, rows, kLines);
            double b = peerWrite(bytes);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "%s: a run failed\n", c.label);
                return 1;
            }
            ours = std::min(ours, a);
            peer = std::min(peer, b);
        }
        std::fprintf(out, "%-28s %14.0f %14.0f %9.1fx\n", c.label, kLines / ours, kLines / peer, ours / peer);
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
