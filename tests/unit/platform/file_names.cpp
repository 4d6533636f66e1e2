// File-name services of the file layer: expansion of environment references
// and the installation home (never through a shell), split and build, the
// bounded environment read, search-path look-up and the installation kind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file/file.h"

using namespace zfile;

namespace {

// Sets (or unsets, for nullopt) an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied into a string because the pointer from getenv may not survive the
  // setenv below. The name itself is kept as a pointer, so it must outlive the object; a string
  // literal does.
  EnvVar(const char *name, std::optional<std::string> value) : name_(name)
  {
    if (const char *old = std::getenv(name))
      old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar()
  {
    // A variable that was not set before is removed again, not left empty. The difference matters
    // here, since an empty variable expands to nothing while an unset one is an error.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char *name_;
  std::optional<std::string> old_;
};

struct ExpandCase {
  const char *name;
  int status;
  const char *expanded;
};

TEST(FileNameExpand, ReferencesHomeAndEscapes)
{
  EnvVar home("HOME", "/home/tester");
  EnvVar dir("QX_DIR", "/data/dir");
  EnvVar meta("QX_META", "$QX_DIR/`id`");
  EnvVar empty("QX_EMPTY", "");
  EnvVar nope("QX_NOPE", std::nullopt);
  // The trailing slash is deliberate input: "?/quillet" must join with one slash, while "?" alone
  // gives the value as it stands.
  EnvVar zhome("ZENDAL_HOME", "/opt/zendal/");
  // A bare reference runs as far as the name characters do: "$QX_DIR.lst" ends at the dot, but
  // "$QX_DIRx" asks for another variable, which is what the braces avoid. A "?" counts only at the
  // start, followed by a slash or the end. A backslash before "$", "?" or "@" is dropped and the
  // sign stays plain; at the very end it is kept. A "$" that starts no name is plain text. When a
  // row fails, the output is the name as given.
  const ExpandCase cases[] = {
      {"$HOME/x.sql", kFileOk, "/home/tester/x.sql"},
      {"${QX_DIR}/a", kFileOk, "/data/dir/a"},
      {"${QX_DIR}x", kFileOk, "/data/dirx"},
      {"a$QX_DIR.lst", kFileOk, "a/data/dir.lst"},
      {"$QX_EMPTY/f", kFileOk, "/f"},
      {"$QX_NOPE/a", kFileUndefinedVariable, "$QX_NOPE/a"},
      {"${QX_NOPE}/a", kFileUndefinedVariable, "${QX_NOPE}/a"},
      {"$QX_DIRx", kFileUndefinedVariable, "$QX_DIRx"},
      {"$QX_META", kFileOk, "$QX_DIR/`id`"},  // a value is never rescanned
      {"?/quillet/admin/glogin.sql", kFileOk, "/opt/zendal/quillet/admin/glogin.sql"},
      {"?", kFileOk, "/opt/zendal/"},
      {"?x", kFileOk, "?x"},
      {"a?b", kFileOk, "a?b"},
      {"\\$HOME", kFileOk, "$HOME"},
      {"\\?/x", kFileOk, "?/x"},
      {"a\\@b", kFileOk, "a@b"},
      {"tail\\", kFileOk, "tail\\"},
      {"cost$", kFileOk, "cost$"},
      {"$5.sql", kFileOk, "$5.sql"},
      {"${QX_DIR", kFileBadName, "${QX_DIR"},
      {"${}x", kFileBadName, "${}x"},
      {"$(rm -rf /tmp/q)", kFileOk, "$(rm -rf /tmp/q)"},
      {"`id`;*.sql ~/x", kFileOk, "`id`;*.sql ~/x"},
      {"report", kFileOk, "report"},  // default extensions are the caller's
      {"", kFileBadName, ""},
  };
  for (const ExpandCase &c : cases) {
    char out[512];
    // An unlikely start value, so that the check below proves that the length is set on failures
    // too.
    size_t length = 99;
    EXPECT_EQ(osExpandName(c.name, out, sizeof out, &length), c.status) << c.name;
    EXPECT_STREQ(out, c.expanded) << c.name;
    EXPECT_EQ(length, std::string(c.expanded).size()) << c.name;
  }
}

TEST(FileNameExpand, HomeSignNeedsZendalHome)
{
  // With the home unset, a leading "?" is treated like a reference to an undefined variable. The
  // length pointer may be null.
  EnvVar zhome("ZENDAL_HOME", std::nullopt);
  char out[64];
  EXPECT_EQ(osExpandName("?/glogin.sql", out, sizeof out, nullptr), kFileUndefinedVariable);
  EXPECT_STREQ(out, "?/glogin.sql");
}

TEST(FileNameExpand, OutputIsBounded)
{
  EnvVar dir("QX_DIR", "/a/long/directory");
  char out[8];
  size_t length = 0;
  EXPECT_EQ(osExpandName("$QX_DIR/x", out, sizeof out, &length), kFileTooLong);
  // Eight bytes hold seven characters and the NUL. The output here is a cut name, unlike osGetEnv
  // and osBuildFileName, which leave it empty when the room is too small, so the status must be
  // checked before the text is used.
  EXPECT_STREQ(out, "/a/long");
  EXPECT_EQ(length, 7u);
  char one[1];
  EXPECT_EQ(osExpandName("abc", one, sizeof one, nullptr), kFileTooLong);
  EXPECT_STREQ(one, "");
  EXPECT_EQ(osExpandName("abc", nullptr, 4, nullptr), kFileBadArgument);
}

struct SplitCase {
  const char *name;
  const char *directory;
  const char *base;
  const char *extension;
  // Needed beside the extension because "a." has an empty extension but still a dot. Without the
  // flag the build would return "a" for it.
  bool hasExtension;
};

TEST(FileNameParts, SplitAndBuildRoundTrip)
{
  // The directory reaches to the last slash and keeps it. The extension follows the last dot of
  // the base, so "/tmp/a.b.lst" gives "a.b" and "lst", and the dot in "some.dir/file" does not
  // count. A leading dot starts no extension, and ".." is a base as a whole.
  const SplitCase cases[] = {
      {"report", "", "report", "", false},
      {"report.sql", "", "report", "sql", true},
      {"/tmp/a.b.lst", "/tmp/", "a.b", "lst", true},
      {"dir/sub/file", "dir/sub/", "file", "", false},
      {"a.", "", "a", "", true},
      {".profile", "", ".profile", "", false},
      {"/home/u/.sqlrc.bak", "/home/u/", ".sqlrc", "bak", true},
      {"../x", "../", "x", "", false},
      {"..", "", "..", "", false},
      {"/dev/null", "/dev/", "null", "", false},
      {"some.dir/file", "some.dir/", "file", "", false},
      {"dir/", "dir/", "", "", false},
      {"/", "/", "", "", false},
  };
  for (const SplitCase &c : cases) {
    FileNameParts parts;
    ASSERT_EQ(osSplitFileName(c.name, &parts), kFileOk) << c.name;
    EXPECT_EQ(parts.directory, c.directory) << c.name;
    EXPECT_EQ(parts.base, c.base) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
    EXPECT_EQ(parts.hasExtension, c.hasExtension) << c.name;
    char out[64];
    size_t length = 0;
    ASSERT_EQ(osBuildFileName(parts, out, sizeof out, &length), kFileOk) << c.name;
    // Putting the parts together must give back the name byte for byte.
    EXPECT_STREQ(out, c.name);
    EXPECT_EQ(length, std::string(c.name).size());
  }
  FileNameParts parts;
  EXPECT_EQ(osSplitFileName("", &parts), kFileBadName);
  // The explicit length keeps the NUL inside the view; a plain literal would end at "a". System
  // calls stop at the NUL and would see a shorter name, so it is refused.
  EXPECT_EQ(osSplitFileName(std::string_view("a\0b", 3), &parts), kFileBadName);
}

TEST(FileNameParts, BuildCombinesPartsOfTwoNamesAndIsBounded)
{
  // A name completed from a calling script: its directory and extension.
  FileNameParts caller, called;
  ASSERT_EQ(osSplitFileName("/srv/scripts/main.sql", &caller), kFileOk);
  ASSERT_EQ(osSplitFileName("helper", &called), kFileOk);
  // Only the base comes from the called name. The caller's directory already ends in a slash, so
  // the three parts join to "/srv/scripts/helper.sql" without a separator being added.
  FileNameParts built = called;
  built.directory = caller.directory;
  built.extension = caller.extension;
  built.hasExtension = caller.hasExtension;
  char out[64];
  ASSERT_EQ(osBuildFileName(built, out, sizeof out, nullptr), kFileOk);
  EXPECT_STREQ(out, "/srv/scripts/helper.sql");

  char small[10];  // "helper.sql" needs 11 bytes with its NUL
  ASSERT_EQ(osSplitFileName("helper.sql", &called), kFileOk);
  EXPECT_EQ(osBuildFileName(called, small, sizeof small, nullptr), kFileTooLong);
  EXPECT_STREQ(small, "");
  char fits[11];
  EXPECT_EQ(osBuildFileName(called, fits, sizeof fits, nullptr), kFileOk);
  // Parts that add up to an empty name are refused, just as splitting an empty name is.
  EXPECT_EQ(osBuildFileName(FileNameParts{}, fits, sizeof fits, nullptr), kFileBadName);
}

TEST(FileEnvironment, BoundedCopy)
{
  EnvVar set("QX_PATH", "/a:/b");
  EnvVar unset("QX_UNSET", std::nullopt);
  // Exactly enough for the five characters of "/a:/b" and the NUL. The array of five below is one
  // byte short.
  char out[6];
  size_t length = 0;
  EXPECT_EQ(osGetEnv("QX_PATH", out, sizeof out, &length), kFileOk);
  EXPECT_STREQ(out, "/a:/b");
  EXPECT_EQ(length, 5u);
  char tight[5];
  EXPECT_EQ(osGetEnv("QX_PATH", tight, sizeof tight, &length), kFileTooLong);
  EXPECT_STREQ(tight, "") << "a cut value would name another path";
  EXPECT_EQ(osGetEnv("QX_UNSET", out, sizeof out, &length), kFileUndefinedVariable);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(osGetEnv(nullptr, out, sizeof out, &length), kFileBadArgument);
}

class SearchPath : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/zfile_path_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Two sibling directories serve as the entries of the search lists. The root above them later
    // plays the installation home.
    a_ = root_ + "/a";
    b_ = root_ + "/b";
    ASSERT_EQ(mkdir(a_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b_.c_str(), 0700), 0);
    layer_ = fileInit("quillet", "quilletic", nullptr, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override
  {
    fileTerminate(layer_);
    ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
  }
  static void touch(const std::string &p) { std::ofstream(p) << "select 1 from dual;\n"; }

  // The full name under which `name` is found through `list`, or the status.
  std::string find(const std::string &list, const std::string &name)
  {
    int status = kFileOk;
    FilePath *path = fileMakePath(layer_, list, &status);
    if (path == nullptr)
      return "path status " + std::to_string(status);
    FileName *found = fileMakeName(layer_, name, path, &status);
    // The text is copied before the name object that holds it is released.
    std::string result = found ? fileNameText(found) : "status " + std::to_string(status);
    fileFreeName(found);
    fileFreeHandle(path);
    return result;
  }

  std::string root_, a_, b_;
  FileLayer *layer_ = nullptr;
};

TEST_F(SearchPath, DirectoriesAreTriedInOrder)
{
  touch(b_ + "/only_b.sql");
  touch(a_ + "/both.sql");
  touch(b_ + "/both.sql");
  // The first directory holds a directory of that name and the second a regular file. The look-up
  // must pass over the first match and go on.
  ASSERT_EQ(mkdir((a_ + "/dir.sql").c_str(), 0700), 0);
  touch(b_ + "/dir.sql");
  ASSERT_EQ(mkdir((b_ + "/sub").c_str(), 0700), 0);
  touch(b_ + "/sub/deep.sql");
  const std::string list = a_ + ":" + b_;
  const std::string notFound = "status " + std::to_string(kFileNotFound);

  EXPECT_EQ(find(list, "only_b.sql"), b_ + "/only_b.sql");
  EXPECT_EQ(find(list, "both.sql"), a_ + "/both.sql");
  EXPECT_EQ(find(b_ + ":" + a_, "both.sql"), b_ + "/both.sql");
  EXPECT_EQ(find(list, "dir.sql"), b_ + "/dir.sql") << "a directory is not a file";
  EXPECT_EQ(find(list, "sub/deep.sql"), b_ + "/sub/deep.sql");
  EXPECT_EQ(find(list, "missing.sql"), notFound);
  EXPECT_EQ(find("::" + a_ + "/::" + b_ + ":", "only_b.sql"), b_ + "/only_b.sql") << "empty entries skipped";
  // An empty list is accepted and makes a path without directories. The look-up then fails with
  // kFileNotFound, and not with a "path status".
  EXPECT_EQ(find("", "only_b.sql"), notFound);
  // The list holds just the first directory, so the file in the second can be found only because
  // its name is absolute.
  EXPECT_EQ(find(a_, b_ + "/only_b.sql"), b_ + "/only_b.sql") << "absolute names stand";
}

TEST_F(SearchPath, AddedDirectoriesComeLast)
{
  touch(a_ + "/x.sql");
  touch(b_ + "/x.sql");
  int status = kFileOk;
  // The directory does not exist, and that is no error: it is passed over at look-up. The order
  // tried is this one, then b_, then a_, so the x.sql in b_ wins although both have one.
  FilePath *path = fileMakePath(layer_, a_ + "/nothing", &status);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(filePathAdd(path, b_), kFileOk);
  EXPECT_EQ(filePathAdd(path, a_), kFileOk);
  // An empty directory is refused when added by itself, whereas empty entries inside a list are
  // skipped.
  EXPECT_EQ(filePathAdd(path, ""), kFileBadName);
  FileName *name = fileMakeName(layer_, "x.sql", path, &status);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(fileNameText(name)), b_ + "/x.sql");
  fileFreeName(name);
  fileFreeHandle(path);
}

TEST_F(SearchPath, NamesWithoutPathStandAsGiven)
{
  int status = kFileOk;
  // Without a search path the name is not looked up, so a file that does not exist still gives a
  // name object.
  FileName *name = fileMakeName(layer_, "not/there.sql", nullptr, &status);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(fileNameText(name), "not/there.sql");
  fileFreeName(name);
  EXPECT_EQ(fileMakeName(layer_, "", nullptr, &status), nullptr);
  EXPECT_EQ(status, kFileBadName);
  // One character past the limit.
  EXPECT_EQ(fileMakeName(layer_, std::string(kMaxNameLength + 1, 'n'), nullptr, &status), nullptr);
  EXPECT_EQ(status, kFileTooLong);
}

TEST_F(SearchPath, InstallationKindFollowsTheHome)
{
  struct {
    std::optional<std::string> home;
    // An unset home and an empty one both count as no installation. The root has a "quillet"
    // directory inside it and is a full one; a_ has none and is flat.
    uint8_t kind;
  } cases[] = {{std::nullopt, kInstallNone}, {"", kInstallNone}, {a_, kInstallFlat}, {root_ + "/", kInstallFull}};
  ASSERT_EQ(mkdir((root_ + "/quillet").c_str(), 0700), 0);
  for (const auto &c : cases) {
    // Lives for one round of the loop and must be set before fileInit, which works out the kind.
    // The fixture's own layer was made earlier and is not used here.
    EnvVar home("ZENDAL_HOME", c.home);
    // Neither start value is an expected result, so the checks prove that fileInit fills in both
    // outputs.
    uint8_t kind = 99;
    int status = -99;
    FileLayer *layer = fileInit("quillet", "quilletic", &kind, &status);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(status, kFileOk);
    EXPECT_EQ(kind, c.kind) << c.home.value_or("(unset)");
    EXPECT_EQ(fileInstallKind(layer), c.kind);
    fileTerminate(layer);
  }
  int status = 0;
  EXPECT_EQ(fileInit("", "quilletic", nullptr, &status), nullptr);
  EXPECT_EQ(status, kFileBadArgument);
}

}  // namespace
