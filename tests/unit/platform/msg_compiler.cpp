// The message compiler (the msgc built in the build tree, found through
// QUILLET_BUILD_DIR, or two levels above this test's executable): it refuses texts whose conversions do not fit the
// callers' signatures, naming file, line and number; it decodes escapes; and
// the project's own message sources compile and load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/msg/msg.h"

namespace {

using namespace zmsg;

// A variable that is set but empty counts as unset.
std::string envOr(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The build tree: QUILLET_BUILD_DIR, else the tree this executable was
// built in (<build>/tests/unit/<test>).
std::string buildDir() {
  const char *v = std::getenv("QUILLET_BUILD_DIR");
  if (v && *v) return v;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  // readlink does not terminate its result, so the string has to be built from the returned
  // length.
  std::string p(self, static_cast<std::size_t>(n));
  // Each pass cuts the last path component: /b/tests/unit/t becomes /b/tests/unit, then /b/tests,
  // then /b. A rest without any slash is erased whole, which ends the loop.
  for (int up = 0; up < 3 && !p.empty(); ++up) p.erase(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/'));
  return p.empty() ? "." : p;
}

// True for a path of any kind that stat can reach, directories included; every failure of stat
// counts as absent.
bool exists(const std::string &p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so callers see no error.
std::string slurp(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works in a fresh directory of its own. Whatever is created there must be listed in
// files_, because TearDown removes just those paths and rmdir fails on a directory that is not
// empty. Listing a path twice, or one that was never created, does no harm.
class Msgc : public testing::Test {
 protected:
  void SetUp() override {
    msgc_ = buildDir() + "/tools/msgc";
    ASSERT_TRUE(exists(msgc_)) << "the message compiler was not built: " << msgc_;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/msgctestXXXXXX";
    const char *d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir_ = d;
  }
  void TearDown() override {
    for (const std::string &f : files_) std::remove(f.c_str());
    // TearDown runs even when an assertion in SetUp failed, and then dir_ may still be empty.
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }

  std::string file(const std::string &name, const std::string &content) {
    const std::string p = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before msgc is started.
    std::ofstream(p, std::ios::binary) << content;
    files_.push_back(p);
    return p;
  }

  // Runs msgc with the arguments; returns its exit status, stderr in *err.
  int run(const std::vector<std::string> &args, std::string *err) {
    const std::string errPath = dir_ + "/stderr.txt";
    files_.push_back(errPath);
    const pid_t pid = fork();
    if (pid == 0) {
      // From here to the exec the child runs a copy of the test process. Only its stderr is
      // redirected.
      const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) ::dup2(fd, 2);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(msgc_.c_str()));
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(msgc_.c_str(), argv.data());
      // Reached only when the exec failed. _exit skips the exit handlers and stream buffers
      // inherited from the test process, and 127 differs from the statuses 0, 1 and 2 that the
      // tests expect.
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read only after the wait, when the child has finished writing.
    if (err) *err = slurp(errPath);
    // A compiler killed by a signal gives -1, which no expected status matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int compile(const std::string &src, const std::string &sig, const std::string &out, std::string *err) {
    // Listed before the run, so the output is cleaned up even if a run that should fail has
    // written it.
    files_.push_back(out);
    return run({"-f", "QU2", "-l", "us", "-s", sig, "-o", out, src}, err);
  }

  std::string msgc_, dir_;
  std::vector<std::string> files_;
};

TEST_F(Msgc, RefusesATextThatDoesNotFitItsSignature) {
  // Each letter stands for one argument, s for a text and d for an integer. Message 0146 lists two
  // ways of raising it, bare and with one integer, and its text has to fit both, which is why a %d
  // in it is refused below.
  const std::string sig = file("t.sig", "# test\n0591 s\n0642 dddd\n0146 - d\n");
  struct Row {
    const char *name;
    const char *line2;       // the faulty second line of the source
    const char *expected;    // in the report
  };
  // The doubled backslashes put a backslash and a letter into the source, so it is msgc that
  // decodes the escape and not the C++ compiler.
  const Row rows[] = {
      {"int where a text is passed", "0591 Unable to allocate %d bytes\\n", "bad.msg:2: message 0591: argument 1"},
      {"%n", "0591 %s%n\\n", "bad.msg:2: message 0591: %n"},
      {"more conversions than arguments", "0642 %u %u %u %u %u\\n", "bad.msg:2: message 0642:"},
      {"a conversion for a number raised bare", "0146 no memory for %d bytes\\n", "bad.msg:2: message 0146:"},
      {"no signature line means no arguments", "0700 %s\\n", "bad.msg:2: message 0700:"},
      {"out of order", "0001 first\\n", "bad.msg:2: message 0001: out of order"},
      {"unknown escape", "0700 bad \\q\\n", "bad.msg:2: message 0700: unknown escape"},
      {"NUL escape", "0700 bad \\0 here\\n", "bad.msg:2: message 0700: a NUL"},
      {"non-ASCII", "0700 caf\xC3\xA9\\n", "bad.msg:2: message 0700: byte 0xC3"},
      {"no number", "hello\\n", "bad.msg:2: a message line must start"},
  };
  for (const Row &r : rows) {
    const std::string src = file("bad.msg", std::string("0010 fine\n") + r.line2 + "\n");
    const std::string out = dir_ + "/bad.msb";
    file("bad.msb", "stale");  // a stale output must not survive a failed run
    std::string err;
    EXPECT_EQ(compile(src, sig, out, &err), 1) << r.name;
    EXPECT_NE(err.find(r.expected), std::string::npos) << r.name << "\n" << err;
    EXPECT_FALSE(exists(out)) << r.name;
  }
}

TEST_F(Msgc, ReportsSignatureFileFaultsAndUsage) {
  const std::string src = file("ok.msg", "0591 %s\\n\n");
  std::string err;
  EXPECT_EQ(compile(src, file("a.sig", "0591 sx\n"), dir_ + "/o.msb", &err), 1);
  EXPECT_NE(err.find("a.sig:1: message 0591: bad signature"), std::string::npos) << err;
  EXPECT_EQ(compile(src, file("b.sig", "0591 s\n0591 d\n"), dir_ + "/o.msb", &err), 1);
  EXPECT_NE(err.find("b.sig:2: message 0591: a second signature line"), std::string::npos) << err;
  // Leaving out the language, signature and output options is a usage error with status 2; faults
  // in the input files, a missing source among them, end with 1.
  EXPECT_EQ(run({"-f", "QU2", src}, &err), 2);
  EXPECT_EQ(compile(dir_ + "/missing.msg", file("c.sig", ""), dir_ + "/o.msb", &err), 1);
}

TEST_F(Msgc, CompilesEscapesAndCommentsIntoALoadableFile) {
  const std::string sig = file("t.sig", "0002 dsd\n");
  // \x41 is A and octal \102 is B. The blanks after the first text are dropped, while the \x20
  // ending the second survives, so a wanted trailing blank must be written as an escape. %.*s
  // takes two arguments, a length and a text, which with %d makes the signature dsd.
  const std::string src = file("good.msg",
                               "# a comment\n"
                               "\n"
                               "0001 tab\\there, \\x41\\102 \\\"q\\\" \\\\ end\\n   \n"
                               "0002 %.*s and %d\\x20\n"
                               "0003\n"
                               "  # indented comment\n"
                               "99999 last\n");
  const std::string out = dir_ + "/good.msb";
  std::string err;
  ASSERT_EQ(compile(src, sig, out, &err), 0) << err;
  MessageHandle h;
  ASSERT_EQ(msgOpenFile(h, out), Status::ok);
  EXPECT_STREQ(msgText(h, 1), "tab\there, AB \"q\" \\ end\n");
  EXPECT_STREQ(msgText(h, 2), "%.*s and %d ");
  // A number without text is an empty message, not an absent one.
  EXPECT_STREQ(msgText(h, 3), "");
  EXPECT_STREQ(msgText(h, 99999), "last");
  EXPECT_EQ(h.facility, "QU2");
}

TEST_F(Msgc, TheProjectsMessageSourcesCompileAndFitTheirCallers) {
  // The environment variable takes precedence over the source path compiled into the test.
  const std::string srcDir = envOr("QUILLET_SOURCE_DIR", QUILLET_TEST_SOURCE_DIR) + "/msg";
  struct Facility {
    const char *fac, *base;
  };
  for (const Facility f : {Facility{"QU1", "qu1"}, Facility{"QU2", "qu2"}, Facility{"CPY", "cpy"}}) {
    // The outputs are named like qu1us.msb, so that msgOpenIn can find them in the directory from
    // the facility and the language.
    const std::string out = dir_ + "/" + f.base + "us.msb";
    files_.push_back(out);
    std::string err;
    ASSERT_EQ(run({"-f", f.fac, "-l", "us", "-s", srcDir + "/" + f.base + ".sig", "-o", out,
                   srcDir + "/" + f.base + "us.msg"},
                  &err),
              0)
        << err;
    MessageHandle h;
    ASSERT_EQ(msgOpenIn(h, dir_, f.fac, "us"), Status::ok);
  }
  MessageHandle qu2;
  ASSERT_EQ(msgOpenIn(qu2, dir_, "QU2", "us"), Status::ok);
  // The numbers that the foundation raises, with the arguments it passes.
  const std::pair<unsigned, const char *> raised[] = {
      {146, "-"}, {146, "d"}, {158, "ssssdss"}, {223, "s"}, {282, "d"}, {283, "d"}, {311, "-"},
      {312, "ds"}, {313, "ds"}, {314, "ds"}, {357, "-"}, {591, "s"}, {610, "s"}, {642, "dddd"},
      {643, "-"}, {644, "-"}, {666, "-"}, {667, "s"}, {735, "ssss"}, {745, "-"}, {746, "sss"},
      {750, "-"}, {752, "-"}};
  // A number may occur twice, as 146 does, and then one text has to fit both argument lists. A
  // missing text stops the test, while a text that does not fit is recorded and the loop goes on,
  // so one run can report several.
  for (const auto &[number, sig] : raised) {
    const char *text = msgText(qu2, number);
    ASSERT_NE(text, nullptr) << "QU2-" << number << " has no text";
    FormatError e;
    EXPECT_TRUE(msgFormatFits(text, sig, &e)) << "QU2-" << number << ": " << e.reason;
  }
}

}  // namespace
