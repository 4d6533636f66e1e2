// The logon-text parser over a table of texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/logon/logon.h"

namespace {

struct Parsed {
  zlogon::Status status;
  std::string user, password, identifier, edition;
  int privilege = -1;
};

// Each of the four buffers gets the same size. They are filled with x so that a part the parser
// never wrote shows up as a run of x instead of passing for an empty one. Reading through c_str()
// cuts each result at the parser's NUL, and an untouched buffer ends at the string's own
// terminator.
Parsed parse(const char *text, size_t size = 64)
{
  std::string u(size, 'x'), p(size, 'x'), c(size, 'x'), e(size, 'x');
  Parsed r;
  r.status = zlogon::logonParseSized(text, {u.data(), size}, {p.data(), size}, {c.data(), size},
                                     {e.data(), size}, &r.privilege);
  r.user = u.c_str();
  r.password = p.c_str();
  r.identifier = c.c_str();
  r.edition = e.c_str();
  return r;
}

TEST(Logon, Texts)
{
  // Quotes of either kind keep blanks, case and separators as part of a name, and the keywords
  // match in any case. A lone slash is reported as the user "/", while /NOLOG gives an empty user
  // and the lower-case word as password.
  const struct {
    const char *text;
    zlogon::Status status;
    const char *user, *password, *identifier, *edition;
    int privilege;
  } cases[] = {
      {"ada/pw4ada", zlogon::kOk, "ada", "pw4ada", "", "", 0},
      {"ada/pw4ada@zdb1", zlogon::kOk, "ada", "pw4ada", "zdb1", "", 0},
      {"ada@'db one' as sysdba", zlogon::kOk, "ada", "", "db one", "", 1},
      {"  u/p@\"x/y\"  AS SysOper EDITION=e1 ", zlogon::kOk, "u", "p", "x/y", "e1", 2},
      {"\"Mixed Case\"/\"pw with / and @\"", zlogon::kOk, "Mixed Case", "pw with / and @", "", "", 0},
      {"/ as sysdba", zlogon::kOk, "/", "", "", "", 1},
      {"/@db", zlogon::kOk, "/", "", "db", "", 0},
      {"/NOLOG", zlogon::kOk, "", "nolog", "", "", 3},
      {"u/p as syskm", zlogon::kOk, "u", "p", "", "", 7},
      {"u/p as", zlogon::kBadText, "", "", "", "", -1},
      {"u/p as king", zlogon::kBadText, "", "", "", "", -1},
      {"u/p extra", zlogon::kBadText, "", "", "", "", -1},
      {"u/p@'unterminated", zlogon::kBadText, "", "", "", "", -1},
      {"u/p@", zlogon::kBadText, "", "", "", "", -1},
      {"   ", zlogon::kBadText, "", "", "", "", -1},
  };
  for (const auto &c : cases) {
    Parsed r = parse(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    // After a refusal only the status is compared; the other columns of those rows are not looked
    // at.
    if (c.status != zlogon::kOk) continue;
    EXPECT_EQ(r.user, c.user) << c.text;
    EXPECT_EQ(r.password, c.password) << c.text;
    EXPECT_EQ(r.identifier, c.identifier) << c.text;
    EXPECT_EQ(r.edition, c.edition) << c.text;
    EXPECT_EQ(r.privilege, c.privilege) << c.text;
  }
}

TEST(Logon, APartTooLongIsRefusedAndNothingIsLeftBehind)
{
  // The user fits into 8 bytes but the 17 characters of the password do not, so the refusal comes
  // from the second part alone.
  Parsed r = parse("user/averylongpassword", 8);
  EXPECT_EQ(r.status, zlogon::kNoRoom);
  EXPECT_EQ(r.password, "") << "a password that did not fit is not left half-copied";
}

TEST(Logon, PresenceDoesNotNeedBuffers)
{
  zlogon::Presence p{};
  ASSERT_EQ(zlogon::logonParse("/ as sysdba", &p), zlogon::kOk);
  EXPECT_TRUE(p.externalUser);
  EXPECT_FALSE(p.password);
  EXPECT_EQ(p.privilege, 1);
  // The same structure is used again without clearing it.
  ASSERT_EQ(zlogon::logonParse("u/p@db", &p), zlogon::kOk);
  EXPECT_TRUE(p.user && p.password && p.identifier);
}

}  // namespace
