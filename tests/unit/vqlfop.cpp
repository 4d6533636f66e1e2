// Files and file names: the expansion with its default extension, escape
// character and limit, the name check, the opens (directly, through SQLPATH,
// directory by directory, and as streams in stdio mode) and the close.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support_counting_os.h"

#include "foundation/vqlfop.h"
#include "platform/file/file.h"

namespace {

using testsupport::heap;

// Exercises file name expansion, the name check, the opens and the close against real files in a
// temporary directory. beforeInstance creates that directory and makes it current, so relative
// names resolve inside it, and afterInstance returns to the old one and deletes it. The open tests
// fill a FileHandleRecord and a name buffer, check both, then hand the record to vqlfcl, which
// empties it so that the same record can serve the next open.
class Files : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // dir can be taken from it only after the call.
        char pattern[] = "/tmp/vqlfop.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The old directory is saved before the change, because afterInstance has to leave the
        // temporary one before removing it; later tests would otherwise run in a deleted
        // directory.
        ASSERT_EQ(getcwd(oldCwd, sizeof oldCwd), oldCwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Environment changes outlive a test, and some tests here set SQLPATH, so each one starts
        // with it cleared.
        unsetenv("SQLPATH");
        setenv("VQLFOP_DIR", "sub", 1);
        unsetenv("VQLFOP_UNSET");
    }
    void afterInstance() override
    {
        ASSERT_EQ(chdir(oldCwd), 0);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void write(const std::string &name, const std::string &text = "x\n")
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the code under test opens it.
        std::ofstream(name) << text;
    }
    std::string expand(const char *name, const char *extension, uint32_t *length = nullptr)
    {
        // The marker text tells a call that wrote nothing from one that wrote an empty string.
        char out[600] = "untouched";
        uint32_t n = svqlfnvedx(os, nullptr, out, sizeof out, name, extension);
        if (length != nullptr)
            *length = n;
        return out;
    }

    std::string dir;
    char oldCwd[4096] = {};
};

TEST_F(Files, ExpansionAddsTheDefaultExtensionOnlyWhereItBelongs)
{
    struct Case {
        const char *name;
        const char *extension;
        const char *expected;
    } cases[] = {
        {"report", "sql", "report.sql"},
        {"report.txt", "sql", "report.txt"},
        {"report.", "sql", "report."},         // an empty extension is an extension
        {"/dev/null", "lst", "/dev/null"},
        {"/DEV/null", "lst", "/DEV/null"},
        {"report", "", "report"},
        {"report", nullptr, "report"},
        {"$VQLFOP_DIR/r", "sql", "sub/r.sql"},
        {"${VQLFOP_DIR}.d/r.x", "sql", "sub.d/r.x"},
    };
    for (const Case &c : cases) {
        uint32_t n = 0;
        std::string got = expand(c.name, c.extension, &n);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(n, std::strlen(c.expected)) << c.name;
    }
}

// With '$' as the escape character the reference stays as typed, but the default extension is
// still added. The setting is changed between calls, so it is read at each expansion.
TEST_F(Files, EscapeCharacterDollarKeepsAReferenceLiteral)
{
    EXPECT_EQ(expand("a$VQLFOP_DIR", "sql"), "asub.sql");
    ctx->set.escChar = '$';
    EXPECT_EQ(expand("a$VQLFOP_DIR", "sql"), "a$VQLFOP_DIR.sql");
    ctx->set.escChar = '#';  // any other ESCCHAR changes nothing here
    EXPECT_EQ(expand("a$VQLFOP_DIR", "sql"), "asub.sql");
}

// An undefined variable makes the expansion return 0 while leaving the partial text, without the
// extension, in the buffer. Callers must therefore judge by the length and not by what the buffer
// holds.
TEST_F(Files, FailedExpansionIsRefusedAndNeverOpened)
{
    // A file whose name is the partial expansion exists; it must not be
    // opened (nor, for a write, emptied) in place of the name meant.
    write("x$VQLFOP_UNSET.sql", "keep\n");
    // Starting from 99 proves that the 0 comes from the call.
    uint32_t n = 99;
    EXPECT_EQ(expand("x$VQLFOP_UNSET", "sql", &n), "x$VQLFOP_UNSET");
    EXPECT_EQ(n, 0u);

    FileHandleRecord record{};
    char name[600];
    // A replacing write is the harshest choice here: had the file been opened, its content would
    // be gone and the line read back below would not be "keep".
    EXPECT_EQ(vqlfop(ctx, "x$VQLFOP_UNSET.sql", "sql", FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, name, sizeof name), 0);
    EXPECT_EQ(record.file, nullptr);
    EXPECT_STREQ(name, "x$VQLFOP_UNSET.sql");
    std::ifstream in("x$VQLFOP_UNSET.sql");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep");

    // An empty name also gives 0, but here the buffer is not written at all.
    EXPECT_EQ(expand("", "sql", &n), "untouched");
    EXPECT_EQ(n, 0u);
}

TEST_F(Files, NameReachingTheLimitWithItsExtensionIsRefused)
{
    std::string fits(507, 'a');   // 507 + ".sql" = 511 bytes
    std::string over(508, 'a');   // 512 bytes
    uint32_t n = 0;
    EXPECT_EQ(expand(fits.c_str(), "sql", &n), fits + ".sql");
    EXPECT_EQ(n, 511u);
    EXPECT_EQ(expand(over.c_str(), "sql", &n), over);  // shown for the message only
    EXPECT_EQ(n, 0u);
    std::string tooLong(512, 'b');
    // A name too long even without an extension is cut to 511 bytes, which leaves room for the
    // terminating null in a 512-byte limit, and still counts as a failure.
    EXPECT_EQ(expand(tooLong.c_str(), "", &n).size(), 511u);
    EXPECT_EQ(n, 0u);
}

TEST_F(Files, NameCheckByPurpose)
{
    EXPECT_EQ(svqlfnvc(os, "out.lst", FNV_SPOOL), 1);
    // A blank is refused in a spool name but accepted for FNV_START two lines below, so the same
    // text can pass or fail by purpose.
    EXPECT_EQ(svqlfnvc(os, "my out.lst", FNV_SPOOL), 0);
    EXPECT_EQ(svqlfnvc(os, "my\tout", FNV_STORE), 0);
    EXPECT_EQ(svqlfnvc(os, "my out.lst", FNV_START), 1);
    EXPECT_EQ(svqlfnvc(os, "x", 9), 0);
    // The output gathers over all the calls above, so this shows that at least one refusal was
    // reported, not which.
    EXPECT_NE(heap().output.find("2015"), std::string::npos);
}

TEST_F(Files, OpenReadsTheExpandedNameAndClosesThroughTheLayer)
{
    write("report.sql", "line one\n");
    FileHandleRecord record{};
    char name[600];
    ASSERT_EQ(vqlfop(ctx, "report", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 1);
    EXPECT_STREQ(name, "report.sql");
    EXPECT_EQ(record.kind, FOP_KIND_LAYER);
    char line[64];
    // The 9 bytes are the eight characters of "line one" and the newline; one byte of the buffer
    // is held back for a terminator.
    EXPECT_EQ(zfile::fileRead(static_cast<zfile::File *>(record.file), line, sizeof line - 1), 9);
    EXPECT_EQ(vqlfcl(ctx, &record), 1);
    EXPECT_EQ(record.file, nullptr);
    EXPECT_EQ(record.name, nullptr);

    FileHandleRecord missing{};
    EXPECT_EQ(vqlfop(ctx, "absent", "sql", FOP_READ, FOP_DIR_READ, &missing, name, sizeof name), 0);
    // The name is filled in even when the open fails, so a caller can report which file was tried.
    EXPECT_STREQ(name, "absent.sql");
    EXPECT_EQ(vqlfcl(ctx, &missing), 1);  // an empty record closes as a no-op
}

TEST_F(Files, SqlpathSearchGoesDirectoryByDirectoryInOrder)
{
    ASSERT_EQ(mkdir("a", 0700), 0);
    ASSERT_EQ(mkdir("b", 0700), 0);
    write("b/only.sql");
    write("a/both.sql");
    write("b/both.sql");
    FileHandleRecord record{};
    char name[600];
    // Without SQLPATH the search fails although b/only.sql exists: subdirectories of the current
    // directory are not looked into.
    EXPECT_EQ(svqlpfo(ctx, "only", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 0);  // unset

    std::string list = dir + "/a:" + dir + "/b";
    setenv("SQLPATH", list.c_str(), 1);
    // Directory a has no only.sql, so a miss there must let the search go on to b.
    ASSERT_EQ(svqlpfo(ctx, "only", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), dir + "/b/only.sql");
    EXPECT_NE(record.path, nullptr);
    EXPECT_EQ(vqlfcl(ctx, &record), 1);
    EXPECT_EQ(record.path, nullptr);

    // Both directories hold this name, and a wins because it is listed first.
    ASSERT_EQ(svqlpfo(ctx, "both", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), dir + "/a/both.sql");
    EXPECT_EQ(vqlfcl(ctx, &record), 1);

    ASSERT_EQ(vqlpfo(ctx, "only", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), dir + "/b/only.sql");
    EXPECT_EQ(vqlfcl(ctx, &record), 1);

    EXPECT_EQ(svqlpfo(ctx, "none", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 0);
    EXPECT_EQ(record.path, nullptr);
}

TEST_F(Files, StdioModeWritesStreamsAndReadsStillThroughTheLayer)
{
    ctx->stdioMode = 1;
    write("here.sql");
    FileHandleRecord record{};
    char name[600];
    // The stream-mode existence test leaves the record empty.
    EXPECT_EQ(svqlpfoslf(ctx, "here.sql", "sql", FOP_READ, &record, name, sizeof name, FOP_DIR_READ), 1);
    EXPECT_EQ(record.file, nullptr);
    EXPECT_EQ(svqlpfoslf(ctx, "gone.sql", "sql", FOP_READ, &record, name, sizeof name, FOP_DIR_READ), 0);
    // After a failed test the record keeps the system's error number, although it holds no file.
    EXPECT_NE(record.osError, 0u);

    ASSERT_EQ(vqlfop(ctx, "out", "lst", FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, name, sizeof name), 1);
    EXPECT_EQ(record.kind, FOP_KIND_STREAM);
    EXPECT_STREQ(name, "out.lst");
    EXPECT_EQ(vqlfcl(ctx, &record), 1);
    EXPECT_EQ(access("out.lst", F_OK), 0);

    // A read found through SQLPATH is a file the caller can read.
    setenv("SQLPATH", dir.c_str(), 1);
    ASSERT_EQ(svqlpfo(ctx, "here", "sql", FOP_READ, FOP_DIR_READ, &record, name, sizeof name), 1);
    EXPECT_EQ(record.kind, FOP_KIND_LAYER);
    EXPECT_NE(record.file, nullptr);
    EXPECT_EQ(vqlfcl(ctx, &record), 1);
}

} // namespace
