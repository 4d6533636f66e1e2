// The libraries the engine opens on first use: libcrypt is mapped when the
// first password hash is computed and libxml2 when the first XML function
// runs, not when the process starts or a session logs on; a library that
// cannot be opened, or lacks what the engine calls, is answered with the
// loader's reason instead of a crash.
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "engine/password.h"
#include "engine/xmllib.h"
#include "zdx_test_support.h"

namespace {

using zdxtest::TesterTest;

struct Search {
    const char* name;
    bool seen;
};

int look(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    if (info->dlpi_name && std::strstr(info->dlpi_name, s->name)) s->seen = true;
    return 0;
}

// True when a library whose file name holds `name` is in the process.
bool mapped(const char* name) {
    Search s{name, false};
    dl_iterate_phdr(look, &s);
    return s.seen;
}

bool libxml2Mapped() { return mapped("libxml2"); }

// The tests run in this order in one process too: nothing before the first
// computes a hash, nothing before the second reads XML.
TEST(LibrariesOnFirstUse, LibcryptIsMappedByTheFirstHash) {
    ASSERT_FALSE(mapped("libcrypt")) << "mapped at start-up";
    std::string hash;
    zeng::Diag d;
    ASSERT_EQ(zeng::hashPassword("a password", hash, d), zeng::kOk);
    EXPECT_TRUE(mapped("libcrypt"));
    EXPECT_EQ(zeng::verifyPassword("a password", hash), zeng::PasswordCheck::match);
    EXPECT_EQ(zeng::verifyPassword("another", hash), zeng::PasswordCheck::mismatch);
}

class XmlLibraryUse : public TesterTest {};

TEST_F(XmlLibraryUse, IsMappedByTheFirstXmlFunctionOnly) {
    ASSERT_FALSE(libxml2Mapped()) << "mapped at start-up";
    EXPECT_EQ(outcome("CREATE TABLE t (n NUMBER, x XMLTYPE)"), "");
    EXPECT_EQ(outcome("INSERT INTO t (n) VALUES (1)"), "");
    EXPECT_EQ(outcome("SELECT n FROM t"), "1");
    EXPECT_FALSE(libxml2Mapped()) << "mapped before any XML was used";
    EXPECT_EQ(outcome("SELECT XMLQUERY('count(//b)' PASSING '<a><b/><b/></a>' RETURNING CONTENT) FROM DUAL"), "2");
    EXPECT_TRUE(libxml2Mapped());
    // Once open, every XML function shares it.
    EXPECT_EQ(outcome("INSERT INTO t VALUES (2, XMLTYPE('<a>1</a>'))"), "");
    EXPECT_EQ(outcome("INSERT INTO t VALUES (3, XMLTYPE('<a>'))").substr(0, 9), "ZDL-31011");
}

TEST(XmlLibraryLoad, AnUnusableLibraryGivesTheReason) {
    struct Case {
        const char* soname;
        const char* reason;   // a part of the reason given
    } cases[] = {
        {"libzeng-no-such-library.so.0", "libzeng-no-such-library.so.0"},
        {"libc.so.6", "no xmlInitParser in it"},
    };
    for (const Case& c : cases) {
        zeng::XmlLibrary lib;
        std::string why;
        EXPECT_EQ(zeng::loadXmlLibrary(c.soname, lib, why), 1) << c.soname;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.soname << ": " << why;
        EXPECT_EQ(lib.xmlReadMemory, nullptr) << c.soname << ": the table is left as it was";
    }
}

}  // namespace
