// The substitution-variable store under DEFINE and lookups: n distinct names
// are defined, then 10 x n rounds each redefine one name through the DEFINE
// command and look one up as a reference does (lower case, through vqlgsv).
// With an index the cost of a round stays the same as the table grows; a
// scan of the table would make it grow with n.  Runs in ASCII7 and in UTF8
// (where every name comparison is the multibyte, caseless one).  The peer
// from the same run does the same work on a std::unordered_map keyed by the
// upper-cased name.  Each size runs kRepeats times and the fastest run counts,
// so that other work on the machine does not pass for a trend.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_instance.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kSizes[] = {500, 1000, 2000};
constexpr uint32_t kRoundsPerName = 10;
constexpr int kRepeats = 5;

std::string nameOf(uint32_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "var_%05u", i);
    return name;
}

struct Figures {
    double store = 0;   // seconds for the whole run through the store
    double peer = 0;    // seconds for the same work on the peer
};

Figures run(uint32_t n)
{
    Figures f;
    ClientContext *ctx = bench::makeInstance();
    if (ctx == nullptr)
        std::exit(1);
    std::vector<std::string> names, upper, defines;
    for (uint32_t i = 0; i < n; ++i) {
        names.push_back(nameOf(i));
        std::string u = names.back();
        for (char &c : u)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper.push_back(u);
        defines.push_back(names.back() + " = value" + std::to_string(i));
    }
    const uint32_t rounds = n * kRoundsPerName;
    uint64_t checksum = 0;

    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < n; ++i)
        if (vqldef(ctx, defines[i].c_str()) != 1)
            std::exit(1);
    for (uint32_t r = 0; r < rounds; ++r) {
        uint32_t d = (r * 7919u) % n;
        uint32_t l = (r * 104729u + 13u) % n;
        vqldef(ctx, defines[d].c_str());
        SubstitutionVariable *v = vqlgsv(ctx, names[l].c_str());
        if (v == nullptr) {
            std::fprintf(stderr, "%s was not found\n", names[l].c_str());
            std::exit(1);
        }
        checksum += static_cast<uint64_t>(v->length);
    }
    f.store = bench::seconds(start);
    bench::endInstance(ctx);

    uint64_t peerChecksum = 0;
    start = std::chrono::steady_clock::now();
    std::unordered_map<std::string, std::string> map;
    for (uint32_t i = 0; i < n; ++i)
        map[upper[i]] = "value" + std::to_string(i);
    for (uint32_t r = 0; r < rounds; ++r) {
        uint32_t d = (r * 7919u) % n;
        uint32_t l = (r * 104729u + 13u) % n;
        std::string key = names[d];
        for (char &c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        map[key] = "value" + std::to_string(d);
        std::string look = names[l];
        for (char &c : look)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        peerChecksum += map.find(look)->second.size();
    }
    f.peer = bench::seconds(start);
    if (checksum != peerChecksum) {
        std::fprintf(stderr, "the store and the peer disagree (%llu, %llu)\n",
                     static_cast<unsigned long long>(checksum), static_cast<unsigned long long>(peerChecksum));
        std::exit(1);
    }
    return f;
}

} // namespace

int main()
{
    std::printf("%-7s %6s %8s %10s %14s %12s %10s\n", "charset", "names", "rounds", "store s", "store ns/round",
                "peer ns/round", "store/peer");
    for (const char *charset : {"ASCII7", "UTF8"}) {
        std::string lang = std::string("AMERICAN_AMERICA.") + charset;
        setenv("ZENDAL_LANG", lang.c_str(), 1);
        double first = 0, last = 0;
        for (uint32_t n : kSizes) {
            Figures f = run(n);
            for (int k = 1; k < kRepeats; ++k) {
                Figures again = run(n);
                f.store = again.store < f.store ? again.store : f.store;
                f.peer = again.peer < f.peer ? again.peer : f.peer;
            }
            double rounds = n * kRoundsPerName;
            double perRound = f.store / rounds * 1e9;
            double peerRound = f.peer / rounds * 1e9;
            if (n == kSizes[0])
                first = perRound;
            last = perRound;
            std::printf("%-7s %6u %8.0f %10.4f %14.0f %12.0f %10.1f\n", charset, n, rounds, f.store, perRound,
                        peerRound, f.peer > 0 ? f.store / f.peer : 0.0);
        }
        std::printf("%-7s cost of a round with %u names / with %u names: %.2f (1 when linear, %u when quadratic)\n",
                    charset, kSizes[2], kSizes[0], first > 0 ? last / first : 0.0, kSizes[2] / kSizes[0]);
    }
    return 0;
}
