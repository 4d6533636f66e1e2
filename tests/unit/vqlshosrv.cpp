// SHOW's server listings over a real session: PARAMETERS with and without
// a name (bound, matched anywhere in the name, words after it ignored) and
// the FEEDBACK and RECSEP it runs without; the release and privilege checks
// of each word; RECYCLEBIN's operand and the report settings it runs under
// and puts back; the container words that are followed by further words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"
#include "state/vqlsho.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

using testsupport::heap;

class ShowListing : public testsupport::ConnectedInstanceTest {
protected:
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        std::strcpy(ctx->commandName, "show");
    }
    std::string show(const char *text)
    {
        heap().output.clear();
        EXPECT_EQ(vqlsho(ctx, text), 1);
        return heap().output;
    }
    void administrator()
    {
        std::string logon = std::string("system/") + enginetest::kTestPassword + "@db1";
        ASSERT_EQ(vqlcon(ctx, logon.c_str()), 1) << heap().output;
        std::strcpy(ctx->commandName, "show");
    }
    void sql(const std::string &text)
    {
        ASSERT_EQ(vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), STATEMENT_INTERNAL, nullptr, nullptr),
                  1)
            << text << heap().output;
    }
    /* The server's release as the session holds it. */
    void release(uint32_t a, uint32_t b)
    {
        uint32_t parts[5] = {a, b, 0, 0, 0};
        std::memcpy(ctx->session->serverVersionParts, parts, sizeof parts);
    }
};

TEST_F(ShowListing, ParametersWithAndWithoutAName)
{
    administrator();
    ctx->set.feedback = 1;
    ctx->set.recsep = 2;
    /* The name is matched anywhere, in any case; a second word is ignored. */
    std::string one = show("parameters WAIT_m nosuch");
    EXPECT_NE(one.find("lock_wait_ms"), std::string::npos) << one;
    EXPECT_EQ(one.find("nosuch"), std::string::npos) << one;
    EXPECT_EQ(one.find("row selected"), std::string::npos) << "no feedback line: " << one;
    EXPECT_EQ(one.find("release"), std::string::npos) << one;
    EXPECT_EQ(ctx->set.feedback, 1u);
    EXPECT_EQ(ctx->set.recsep, 2u);
    /* A quoted name keeps its blank: it matches nothing here. */
    std::string quoted = show("parameters 'lock wait'");
    EXPECT_EQ(quoted.find("lock_wait_ms"), std::string::npos) << quoted;
    std::string all = show("parameters");
    for (const char *name : {"db_name", "lock_wait_ms", "nls_date_format", "release", "temp_space_mb"})
        EXPECT_NE(all.find(name), std::string::npos) << name;
    EXPECT_LT(all.find("db_name"), all.find("temp_space_mb")) << "in name order";
    EXPECT_NE(show("spparameters lock").find("lock_wait_ms"), std::string::npos);
}

TEST_F(ShowListing, AnOrdinaryUserIsRefusedAsTheServerRefuses)
{
    EXPECT_NE(show("parameters").find("ZDL-00942"), std::string::npos);
    EXPECT_NE(show("spparameters").find("ZDL-00942"), std::string::npos);
    EXPECT_EQ(show("pdbs linesize"), "QU2-0382: The SHOW PDBS command is not available\nlinesize 80\n");
    EXPECT_EQ(show("pdbdetails"), "QU2-0382: The SHOW PDBDETAILS command is not available\n");
    std::string shown = show("con_name con_id linesize");
    EXPECT_NE(shown.find("CON_NAME\n------------------------------\ndb1\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("CON_ID\n------------------------------\n0\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 12), "linesize 80\n") << shown;
    EXPECT_NE(show("edition").find("EDITION\n------------------------------\nZDL$BASE\n"), std::string::npos);
}

TEST_F(ShowListing, EachWordAsksForTheReleaseItNeeds)
{
    release(9, 2);
    EXPECT_EQ(show("spparameters x linesize"),
              "QU2-0614: The server release is too old for this command\n"
              "QU2-1539: SHOW SPPARAMETERS and SHOW EDITION need a server of release 11 or later\n");
    EXPECT_EQ(show("con_name"), "QU2-0614: The server release is too old for this command\n");
    EXPECT_EQ(show("recyclebin"), "QU2-0614: The server release is too old for this command\n");
    release(12, 1);
    EXPECT_EQ(show("pdbdetails"), "QU2-0614: The server release is too old for this command\n");
    /* A preliminary session is not held to the release, except by RECYCLEBIN. */
    release(9, 2);
    ctx->session->mode |= SESMODE_PRELIM;
    EXPECT_EQ(show("con_name").find("QU2-0614"), std::string::npos);
    EXPECT_EQ(show("recyclebin"), "QU2-0614: The server release is too old for this command\n");
}

TEST_F(ShowListing, RecycleBinNamesAndSettings)
{
    sql("create table emp (x number)");
    sql("drop table emp");
    ctx->set.tab = 0;
    ctx->set.pageSize = 3;
    ctx->set.heading = 0;
    ctx->set.newPage = 2;
    ctx->set.recsep = 2;
    ctx->set.underline = '=';
    ASSERT_EQ(vqlsetnsep(ctx, " | ", 3), 1);
    ctx->set.embedded = 1;
    ctx->set.pageNumber = 4;
    std::string all = show("recyclebin");
    EXPECT_EQ(all.rfind("ORIGINAL NAME    RECYCLEBIN NAME                OBJECT TYPE  DROP TIME\n"
                        "---------------- ------------------------------ ------------ -------------------\n"
                        "EMP              BIN$",
                        0),
              0u)
        << all;
    EXPECT_EQ(ctx->set.pageSize, 3u);
    EXPECT_EQ(ctx->set.heading, 0u);
    EXPECT_EQ(ctx->set.newPage, 2u);
    EXPECT_EQ(ctx->set.recsep, 2u);
    EXPECT_EQ(ctx->set.underline, '=');
    EXPECT_EQ(ctx->set.space, 3u);
    ASSERT_NE(ctx->colsepText, nullptr);
    EXPECT_STREQ(ctx->colsepText, " | ");
    EXPECT_EQ(ctx->set.pageNumber, 0u) << "EMBEDDED: the next report begins a page";
    EXPECT_EQ(ctx->linesLeft, -1);

    /* A bare name is compared in upper case, a quoted one as typed. */
    EXPECT_NE(show("recyclebin emp").find("EMP "), std::string::npos);
    EXPECT_EQ(show("recyclebin \"emp\""), "");
    EXPECT_EQ(show("recyclebin nosuch"), "");
    EXPECT_EQ(show("recyclebin scott.emp linesize"), "QU2-0564: The name scott.emp is not valid\nlinesize 80\n");
    /* The words after the name are further SHOW words. */
    std::string named = show("recyclebin \"EMP\" linesize");
    EXPECT_NE(named.find("EMP "), std::string::npos) << named;
    EXPECT_EQ(named.substr(named.size() - 12), "linesize 80\n") << named;
}

TEST_F(ShowListing, WithoutAConnection)
{
    vqllof(ctx, "");
    EXPECT_EQ(show("recyclebin"), "QU2-0640: Not connected\nQU2-0641: SHOW RECYCLEBIN needs a connection to the server\n");
    EXPECT_EQ(show("con_id"), "QU2-0640: Not connected\nQU2-0641: SHOW CONTAINER needs a connection to the server\n");
    EXPECT_EQ(show("pdbs"), "QU2-0640: Not connected\nQU2-0641: SHOW PDBS needs a connection to the server\n");
    EXPECT_EQ(show("parameters"), "QU2-0640: Not connected\n");
}

} // namespace
