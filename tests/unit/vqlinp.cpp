// The input channel: the in-memory line readers, vqlinp's checks and its
// handling of what a callback reports, passing over the rest of a line too
// long for its reader, and the default callback over real files, pipes and a
// pseudo-terminal (hidden replies, interrupted reads and signals that end the
// process while echo is off).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/file.h"
#include "support_counting_os.h"
#include "foundation/vqlinp.h"
#include "driver/vqlini.h"

namespace {

// Follows input from texts in memory, through vqlinp and its replaceable callback, to files, pipes
// and a pseudo-terminal. Each fixture test gets a new context from vqlini, and its messages are
// found by the terminal mark they were written to. Tests that need exact reports put fakeInput
// into os->input and set the shared fake() record first; the others run the callback that is
// already there. Hidden replies use standard input and output, so StandardSwap redirects these
// while a second thread or a child process plays the other side.
char terminalMark;
// Only the address matters: it is the key by which writtenTo picks out what went to the terminal.
void *const kTerminal = &terminalMark;

class InputChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The accounting is reset before anything is made, so the leak check in TearDown counts
        // this test's blocks alone.
        testsupport::reset();
        os = testsupport::makeOs();
        ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        ctx->terminalOutput = kTerminal;
        layer = static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
        ASSERT_NE(layer, nullptr);
        // Whatever was written during start-up is dropped, so searches in shown() see only the
        // test's own messages.
        testsupport::heap().writes.clear();
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: handles, then the names they were opened
        // with, then the context whose file layer made both. Only after that can the list of live
        // blocks be empty.
        for (auto *f : files)
            zfile::fileClose(f);
        for (auto *n : names)
            zfile::fileFreeName(n);
        for (const auto &p : paths)
            unlink(p.c_str());
        if (ctx != nullptr)
            vqlcex(ctx, 1);
        EXPECT_TRUE(testsupport::heap().live.empty());
    }

    // Opens a name for reading through the instance's file layer.
    zfile::File *open(const std::string &name)
    {
        int status = 0;
        zfile::FileName *n = zfile::fileMakeName(layer, name, nullptr, &status);
        EXPECT_NE(n, nullptr);
        // The name is kept because the handle is made from it; both are released in TearDown.
        names.push_back(n);
        zfile::File *f = zfile::fileNewHandle(layer, n, zfile::kModeRead, zfile::kDirReadLines, 0, &status);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(zfile::fileOpen(f), zfile::kFileOk);
        files.push_back(f);
        return f;
    }
    zfile::File *temporaryFile(const std::string &content)
    {
        // mkstemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char path[] = "/tmp/quillet_vqlinp_XXXXXX";
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        paths.push_back(path);
        return open(path);
    }
    // A pipe already holding the content, its writing end closed.
    zfile::File *pipeFile(const std::string &content)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // Nobody reads yet, so the content must fit into the pipe's own buffer or this write would
        // block for good.
        EXPECT_EQ(write(fds[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fds[1]);
        // The file layer opens by name, so the pipe is reached through /dev/fd. The original
        // descriptor can be closed once that open has succeeded.
        zfile::File *f = open("/dev/fd/" + std::to_string(fds[0]));
        close(fds[0]);
        return f;
    }
    std::string shown() { return testsupport::writtenTo(kTerminal); }

    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
    zfile::FileLayer *layer = nullptr;
    std::vector<zfile::File *> files;
    std::vector<zfile::FileName *> names;
    std::vector<std::string> paths;
};

// One read as the caller sees it.
struct Read {
    // 0 for a line delivered, 1 for a cut piece or the end; status then tells these two apart,
    // with 2 for the cut and 1 for the end.
    int result;
    uint32_t status;
    std::string text;
};

bool operator==(const Read &a, const Read &b)
{
    return a.result == b.result && a.status == b.status && a.text == b.text;
}

// GoogleTest prints a Read through this operator when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Read &r)
{
    return out << "{" << r.result << ", " << r.status << ", \"" << r.text << "\"}";
}

// ---------------------------------------------------------------------------
// In-memory readers

using MemoryReader = int (*)(ClientContext *, char *, uint32_t, uint32_t *, InputFrame *, uint32_t *);

struct MemoryCase {
    const char *name;
    std::string text;
    // The size includes the terminating NUL, so a size of 3 gives at most two characters.
    uint32_t size;
    std::vector<Read> reads;   // the reads in order; the last one is the end
};

// This must stay above the table, which copies it during initialisation; objects in one source
// file are initialised from top to bottom.
const std::string kLong(6000, 'q');

// A line fits only if its newline and the NUL fit too. With size 3, 'abcde' gives 'ab' and the
// rest is skipped; 'xy' is then also reported as cut, because its newline has no room. With size
// 6, 'abcd' and its newline fit exactly, while with size 5 the newline is dropped and the next
// read starts at 'ef' instead of giving an empty line.
const MemoryCase kMemoryCases[] = {
    {"last line without newline", "a\nbb", 10, {{0, 0, "a\n"}, {0, 0, "bb"}, {1, 1, ""}}},
    {"long line cut and skipped", "abcde\nxy\n", 3, {{1, 2, "ab"}, {1, 2, "xy"}, {1, 1, ""}}},
    {"line exactly filling the buffer", "abcd\nef", 6, {{0, 0, "abcd\n"}, {0, 0, "ef"}, {1, 1, ""}}},
    {"newline just past the room", "abcd\nef", 5, {{1, 2, "abcd"}, {0, 0, "ef"}, {1, 1, ""}}},
    {"empty lines", "\n\nz\n", 10, {{0, 0, "\n"}, {0, 0, "\n"}, {0, 0, "z\n"}, {1, 1, ""}}},
    {"empty text", "", 10, {{1, 1, ""}, {1, 1, ""}}},
    {"line of 6000 bytes in a 4999-byte buffer", kLong + "\nnext\n", 4999,
     {{1, 2, kLong.substr(0, 4998)}, {0, 0, "next\n"}, {1, 1, ""}}},
    {"last line too long", "xy\nlonglong", 5, {{0, 0, "xy\n"}, {1, 2, "long"}, {1, 1, ""}}},
    {"text ends at its NUL", std::string("one\n\0two\n", 9), 10, {{0, 0, "one\n"}, {1, 1, ""}}},
};

// Runs every case through one reader; frameFor makes the frame over the text.
template <typename MakeFrame>
void runMemoryCases(ClientContext *ctx, MemoryReader reader, MakeFrame frameFor)
{
    for (const MemoryCase &c : kMemoryCases) {
        // The frame is made once per case and not per read, so each read goes on where the one
        // before stopped.
        InputFrame frame{};
        UrlDocumentText document{};
        frameFor(frame, document, c.text);
        // One byte more than the reader is told about; the '#' in it must survive every read.
        std::vector<char> buffer(c.size + 1, '#');
        for (size_t i = 0; i < c.reads.size(); ++i) {
            // A value that no expected read has, so a reader that leaves the length unset is
            // caught.
            uint32_t length = 77;
            uint32_t status = 0;
            int result = reader(ctx, buffer.data(), c.size, &length, &frame, &status);
            Read got{result, status, std::string(buffer.data(), length)};
            EXPECT_EQ(got, c.reads[i]) << c.name << ", read " << i;
            EXPECT_EQ(buffer[length], '\0') << c.name;
            EXPECT_EQ(buffer[c.size], '#') << c.name << ": wrote past the buffer";
            // The context is shared by all cases, so the flag left at 1 by the end of one text
            // must be back at 0 after the first line of the next.
            bool atEnd = c.reads[i].status == INPUT_STATUS_END;
            EXPECT_EQ(ctx->callerTextEnded, atEnd ? 1 : 0) << c.name << ", read " << i;
        }
    }
}

TEST_F(InputChannel, CallerTextIsReadLineByLine)
{
    runMemoryCases(ctx, vqlinpm, [](InputFrame &frame, UrlDocumentText &, const std::string &text) {
        frame.kind = INPUT_CALLER_TEXT;
        frame.callerText = text.c_str();
        // The full size is passed even for the text with a NUL inside: 9 bytes are announced, yet
        // reading ends after the first 4.
        frame.callerLength = static_cast<uint32_t>(text.size());
    });
}

TEST_F(InputChannel, UrlDocumentIsReadLineByLine)
{
    runMemoryCases(ctx, vqlinpu, [](InputFrame &frame, UrlDocumentText &document, const std::string &text) {
        document.document = text.c_str();
        // Reading starts at the beginning of the document, and length covers the whole text from
        // there.
        document.readPosition = text.c_str();
        document.length = text.size();
        frame.kind = INPUT_URL;
        frame.urlDocument = &document;
    });
}

TEST_F(InputChannel, CallerTextStopsAtItsLengthAndAMissingTextIsAtItsEnd)
{
    const char text[] = "one\ntwo\n";
    InputFrame frame{};
    frame.kind = INPUT_CALLER_TEXT;
    frame.callerText = text;
    // Four bytes cover 'one' and its newline, so the second line lies outside the text although
    // the array goes on.
    frame.callerLength = 4;
    char buffer[16];
    uint32_t length = 0, status = 0;
    EXPECT_EQ(vqlinpm(ctx, buffer, sizeof buffer, &length, &frame, &status), 0);
    EXPECT_STREQ(buffer, "one\n");
    EXPECT_EQ(vqlinpm(ctx, buffer, sizeof buffer, &length, &frame, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_END);

    // A frame without any text is at its end at once for both readers. The status is set back to 0
    // before each call, so each must report the end itself.
    InputFrame empty{};
    status = 0;
    EXPECT_EQ(vqlinpm(ctx, buffer, sizeof buffer, &length, &empty, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_END);
    status = 0;
    EXPECT_EQ(vqlinpu(ctx, buffer, sizeof buffer, &length, &empty, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_END);
    EXPECT_EQ(ctx->callerTextEnded, 1);
}

// ---------------------------------------------------------------------------
// vqlinp and a callback of the embedding program

struct FakeCallback {
    InputRequest seen{};
    // The prompt is copied during the call, so the check afterwards does not depend on the
    // request's pointer.
    std::string promptSeen;
    int result = 0;
    uint32_t status = 0;
    // Reported as it stands, whatever fill holds, so a test can claim more bytes than were
    // written.
    uint32_t length = 0;
    const char *fill = "";
    int calls = 0;
};

FakeCallback &fake()
{
    // The callback gets no argument of the test's own, so its script and its record live in one
    // static object. It outlasts a test, which is why each user assigns a new FakeCallback first.
    static FakeCallback f;
    return f;
}

int fakeInput(OsContext *, InputRequest *request)
{
    FakeCallback &f = fake();
    ++f.calls;
    f.seen = *request;
    f.promptSeen = request->prompt ? std::string(request->prompt, request->promptLength) : "";
    // The copy is bounded by the request's size and adds no NUL; ending the text is left to
    // vqlinp.
    if (request->buffer != nullptr)
        std::memcpy(request->buffer, f.fill, std::min<size_t>(std::strlen(f.fill), request->size));
    request->length = f.length;
    request->status = f.status;
    return f.result;
}

TEST_F(InputChannel, TheCallbackGetsAFreshRequestAndItsReportReachesTheCaller)
{
    os->input = fakeInput;
    fake() = FakeCallback{};
    fake().fill = "hello\n";
    fake().length = 6;
    char buffer[32];
    // The callback writes six bytes without a NUL, so the comparison with 'hello' below holds only
    // if vqlinp ends the text itself.
    std::memset(buffer, '#', sizeof buffer);
    // Stale values in the caller's variables must not reach the request, which is checked below to
    // start with 0 for both.
    uint32_t length = 99, status = 99;
    int marker = 0;
    EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, "Enter: ", 7, INPUT_MODE_HIDDEN, &marker, &status), 0);
    EXPECT_EQ(fake().seen.buffer, buffer);
    EXPECT_EQ(fake().seen.size, sizeof buffer);
    EXPECT_EQ(fake().seen.length, 0u);
    EXPECT_EQ(fake().seen.status, 0u);
    EXPECT_EQ(fake().seen.mode, INPUT_MODE_HIDDEN);
    EXPECT_EQ(fake().seen.file, &marker);
    EXPECT_EQ(fake().promptSeen, "Enter: ");
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(status, 0u);
    EXPECT_STREQ(buffer, "hello\n");

    // Reports: the result and status pass through; end of file is remembered.
    const struct { int result; uint32_t status; int expect; uint8_t endOfInput; } reports[] = {
        {1, INPUT_STATUS_END, 1, 1},        {1, INPUT_STATUS_NO_NEWLINE, 1, 0},
        {1, INPUT_STATUS_READ_ERROR, 1, 0}, {1, INPUT_STATUS_HIDDEN_FAILED, 1, 0},
        {1, INPUT_STATUS_NONE, 1, 0},       {0, INPUT_STATUS_NONE, 0, 0},
    };
    for (const auto &r : reports) {
        // Cleared before each report, so a flag raised by the end of file in the first row cannot
        // carry over into the others.
        ctx->endOfInput = 0;
        fake().result = r.result;
        fake().status = r.status;
        fake().length = 0;
        EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_LINE, nullptr, &status),
                  r.expect);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(ctx->endOfInput, r.endOfInput) << "status " << r.status;
    }
    EXPECT_EQ(shown().find("2375"), std::string::npos);
}

TEST_F(InputChannel, ALengthBeyondTheBufferIsCutToTheBuffer)
{
    os->input = fakeInput;
    fake() = FakeCallback{};
    fake().fill = "abcdefgh";
    // The callback fills all 8 bytes and claims 500. The length is cut to 7, one less than the
    // size, and the NUL replaces the 'h'.
    fake().length = 500;
    char buffer[9];
    uint32_t length = 0, status = 0;
    EXPECT_EQ(vqlinp(ctx, buffer, 8, &length, nullptr, 0, INPUT_MODE_LINE, nullptr, &status), 0);
    EXPECT_EQ(length, 7u);
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST_F(InputChannel, BadArgumentsAreInternalErrors)
{
    os->input = fakeInput;
    fake() = FakeCallback{};
    char buffer[8];
    uint32_t length = 0, status = 0;

    EXPECT_EQ(vqlinp(ctx, nullptr, 8, &length, nullptr, 0, INPUT_MODE_LINE, nullptr, &status), 1);
    EXPECT_NE(shown().find("state 2376, values 1,"), std::string::npos) << shown();
    testsupport::heap().writes.clear();
    EXPECT_EQ(vqlinp(ctx, buffer, 8, nullptr, nullptr, 0, INPUT_MODE_LINE, nullptr, &status), 1);
    EXPECT_EQ(vqlinp(ctx, buffer, 8, &length, nullptr, 0, INPUT_MODE_LINE, nullptr, nullptr), 1);
    EXPECT_NE(shown().find("state 2376, values 0,"), std::string::npos) << shown();
    // The arguments are checked before the callback is reached, so none of the three calls above
    // counts.
    EXPECT_EQ(fake().calls, 0);

    // A key needs no buffer, and the web edition hands a missing one on.
    testsupport::heap().writes.clear();
    EXPECT_EQ(vqlinp(ctx, nullptr, 0, &length, nullptr, 0, INPUT_MODE_KEY, nullptr, &status), 0);
    ctx->webEdition = 1;
    // A null buffer was refused in line mode above; with webEdition set, the pause request goes
    // through to the callback.
    EXPECT_EQ(vqlinp(ctx, nullptr, 0, &length, nullptr, 0, INPUT_MODE_PAUSE, nullptr, &status), 0);
    EXPECT_EQ(fake().calls, 2);
    EXPECT_EQ(shown().find("2376"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The default callback over files

// Lines of a file: a short one, a long one in pieces, an empty one, and a
// last one without newline, then the end.
const std::string kFileText = "short\n" + std::string(30, 'x') + "\n\ntail";
// With a size of 10, a piece has at most nine characters, so the 30 x come as 9 + 9 + 9 and then 3
// with the newline. Here the rest of a long line is delivered by the next reads and not skipped. A
// last line without newline counts as cut, unlike in the memory readers, and the end can be read
// repeatedly.
const std::vector<Read> kFileReads = {
    {0, 0, "short\n"},    {1, 2, "xxxxxxxxx"}, {1, 2, "xxxxxxxxx"}, {1, 2, "xxxxxxxxx"},
    {0, 0, "xxx\n"},      {0, 0, "\n"},        {1, 2, "tail"},      {1, 1, ""},
    {1, 1, ""},
};

void expectReads(ClientContext *ctx, zfile::File *file, const char *source)
{
    char buffer[11];
    for (size_t i = 0; i < kFileReads.size(); ++i) {
        std::memset(buffer, '#', sizeof buffer);
        bool ending = kFileReads[i].status == INPUT_STATUS_END;
        if (ending) {
            // The flag must still be 0 before the first read of the end, so the unfinished 'tail'
            // has not raised it, and it stays 1 before the second.
            EXPECT_EQ(ctx->endOfInput, i > 0 && kFileReads[i - 1].status == INPUT_STATUS_END ? 1 : 0);
        }
        uint32_t length = 0, status = 0;
        // The size given is one less than the array, which leaves buffer[10] as the guard byte.
        int result = vqlinp(ctx, buffer, 10, &length, nullptr, 0, INPUT_MODE_LINE, file, &status);
        Read got{result, status, std::string(buffer, length)};
        EXPECT_EQ(got, kFileReads[i]) << source << ", read " << i;
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(buffer[10], '#') << source << ": wrote past the buffer";
        if (ending) {
            EXPECT_EQ(ctx->endOfInput, 1) << source;
        }
    }
}

TEST_F(InputChannel, LinesFromATemporaryFile)
{
    expectReads(ctx, temporaryFile(kFileText), "file");
}

TEST_F(InputChannel, LinesFromAPipe)
{
    expectReads(ctx, pipeFile(kFileText), "pipe");
}

// The rest of a line too long for its reader: passed over to its newline
// (the next read starts the next line, the run counts every byte), or to the
// end of a file that ends in the middle of it.
TEST_F(InputChannel, TheRestOfALineThatDidNotFitIsPassedOver)
{
    const std::string rest(40000, 'r');
    const struct { const char *name; std::string after; int result; const char *next; } cases[] = {
        {"rest then a line", rest + "\nnext\n", INPUT_SKIP_LINE_END, "next\n"},
        {"rest to the end of the file", rest, INPUT_SKIP_END, ""},
        {"nothing left but the newline", "\nnext\n", INPUT_SKIP_LINE_END, "next\n"},
    };
    for (const auto &c : cases) {
        zfile::File *file = temporaryFile("0123456789" + c.after);
        char buffer[11];
        uint32_t length = 0, status = 0;
        // The ten digits and the NUL fill the buffer exactly, so every case starts its pass right
        // behind the digits.
        ASSERT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_LINE, file, &status), 1);
        ASSERT_EQ(status, INPUT_STATUS_NO_NEWLINE);
        // The run starts with the bytes already read, since the pass only adds to it. The first
        // case ends at 10 + 40000 + 1 = 40011, the last at 11.
        uint64_t run = length;
        EXPECT_EQ(vqlinpskip(ctx, file, &run, &status), c.result) << c.name;
        size_t newline = c.after.find('\n');
        EXPECT_EQ(run, 10 + (newline == std::string::npos ? c.after.size() : newline + 1)) << c.name;
        // This read shows where the pass stopped: at the start of the next line, or at the end
        // with an empty text.
        int result = vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_LINE, file, &status);
        EXPECT_EQ(std::string(buffer, length), c.next) << c.name;
        EXPECT_EQ(result, c.next[0] != '\0' ? 0 : 1) << c.name;
    }
    EXPECT_EQ(shown().find("QU2-0427"), std::string::npos);
}

// A source whose lines never fit is given up once the run passes its bound,
// with one message: /dev/zero never ends a line, and a run of long lines
// that each end is bounded the same way.
TEST_F(InputChannel, ASourceOfNoLinesThatFitIsGivenUp)
{
    zfile::File *zero = open("/dev/zero");
    uint64_t run = 0;
    uint32_t status = 0;
    EXPECT_EQ(vqlinpskip(ctx, zero, &run, &status), INPUT_SKIP_GIVEN_UP);
    // The bound is checked as a minimum because input arrives in pieces and the last one may go
    // beyond it.
    EXPECT_GE(run, INPUT_UNFIT_RUN_LIMIT);
    EXPECT_NE(shown().find("QU2-0427: No line that fits came in 16777216 bytes"), std::string::npos) << shown();

    testsupport::heap().writes.clear();
    const std::string line = std::string(30000, 'y') + "\n";
    zfile::File *lines = temporaryFile(line + line + line);
    // Each line has 30001 bytes, so the run starts 60002 below the limit. The first two passes
    // bring it to the limit exactly, which is still allowed; the third goes over it. The caller
    // must therefore keep the same run across calls for the bound to work.
    run = INPUT_UNFIT_RUN_LIMIT - 2 * line.size();
    EXPECT_EQ(vqlinpskip(ctx, lines, &run, &status), INPUT_SKIP_LINE_END);
    EXPECT_EQ(vqlinpskip(ctx, lines, &run, &status), INPUT_SKIP_LINE_END);
    EXPECT_EQ(vqlinpskip(ctx, lines, &run, &status), INPUT_SKIP_GIVEN_UP);
    EXPECT_NE(shown().find("QU2-0427"), std::string::npos);
}

// A callback of the embedding program that keeps reporting cut pieces of
// nothing ends the pass at once instead of holding it.
TEST_F(InputChannel, PassingOverStopsAtAnEmptyCutPiece)
{
    os->input = fakeInput;
    fake() = FakeCallback{};
    fake().result = 1;
    // Status says cut while the length stays 0, so no pass could ever make progress. One call must
    // be enough to end it.
    fake().status = INPUT_STATUS_NO_NEWLINE;
    uint64_t run = 0;
    uint32_t status = 0;
    EXPECT_EQ(vqlinpskip(ctx, nullptr, &run, &status), INPUT_SKIP_END);
    EXPECT_EQ(fake().calls, 1);
}

TEST_F(InputChannel, KeysAreReadAndDiscarded)
{
    // Two bytes are two keys: the first is read without a buffer, the second with one, and the
    // third request meets the end.
    zfile::File *file = temporaryFile("yz");
    char buffer[4] = "abc";
    uint32_t length = 9, status = 9;
    EXPECT_EQ(vqlinp(ctx, nullptr, 0, &length, nullptr, 0, INPUT_MODE_KEY, file, &status), 0);
    EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_KEY, file, &status), 0);
    // The key itself is not handed over; a buffer that was given comes back as an empty text.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(vqlinp(ctx, nullptr, 0, &length, nullptr, 0, INPUT_MODE_KEY, file, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_END);
    EXPECT_EQ(ctx->endOfInput, 1);
}

TEST_F(InputChannel, AFileThatCannotBeReadIsAReadError)
{
    char buffer[8];
    uint32_t length = 0, status = 0;
    // No file is given and the callback is the one already installed. The failure must stay
    // distinct from the end of input, so endOfInput is checked to remain 0.
    EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_LINE, nullptr, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_READ_ERROR);
    EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, INPUT_MODE_KEY, nullptr, &status), 1);
    EXPECT_EQ(status, INPUT_STATUS_READ_ERROR);
    EXPECT_EQ(ctx->endOfInput, 0);
}

TEST_F(InputChannel, UnsupportedModesAreInternalErrors)
{
    // The pause mode passes vqlinp's own checks but is refused by the installed callback, just as
    // the unknown modes 0 and 9 are. The message carries the mode, so mode 9 gives 'state 2375,
    // values 9,'.
    for (uint32_t mode : {uint32_t{INPUT_MODE_PAUSE}, 0u, 9u}) {
        testsupport::heap().writes.clear();
        char buffer[8] = "abc";
        uint32_t length = 0, status = 0;
        EXPECT_EQ(vqlinp(ctx, buffer, sizeof buffer, &length, nullptr, 0, mode, nullptr, &status), 1);
        EXPECT_EQ(status, INPUT_STATUS_UNSUPPORTED);
        EXPECT_EQ(buffer[0], '\0');
        std::string expected = "state 2375, values " + std::to_string(mode) + ",";
        EXPECT_NE(shown().find(expected), std::string::npos) << shown();
    }
}

// ---------------------------------------------------------------------------
// Hidden replies

// Puts descriptors on standard input and output for the life of the object.
class StandardSwap {
public:
    StandardSwap(int in, int out)
    {
        // Text still buffered for the real output has to leave before descriptor 1 is changed, or
        // it would appear on the terminal under test.
        std::fflush(stdout);
        savedIn_ = dup(0);
        savedOut_ = dup(1);
        dup2(in, 0);
        dup2(out, 1);
    }
    ~StandardSwap()
    {
        // dup2 closes the borrowed descriptor and restores the saved one in a single step; the
        // saved copies are closed afterwards.
        dup2(savedIn_, 0);
        dup2(savedOut_, 1);
        close(savedIn_);
        close(savedOut_);
    }
    // A copy would restore and close the same saved descriptors a second time.
    StandardSwap(const StandardSwap &) = delete;
    StandardSwap &operator=(const StandardSwap &) = delete;

private:
    int savedIn_;
    int savedOut_;
};

bool echoOn(int fd)
{
    struct termios t {};
    // A descriptor whose settings cannot be read counts as having echo off.
    return tcgetattr(fd, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

bool waitForEcho(int fd, bool on)
{
    // Echo is switched by another thread or process, so it is polled: 1000 tries with 2 ms between
    // them, about two seconds at least.
    for (int i = 0; i < 1000; ++i) {
        if (echoOn(fd) == on)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Reads what the terminal shows until `needle` has appeared `times` times.
bool waitForShown(int master, std::string &seen, const std::string &needle, int times)
{
    for (int i = 0; i < 500; ++i) {
        int count = 0;
        // The whole of seen is counted anew each time, so times means the total since the string
        // was empty and not new appearances.
        for (size_t at = seen.find(needle); at != std::string::npos; at = seen.find(needle, at + 1))
            ++count;
        if (count >= times)
            return true;
        struct pollfd p {master, POLLIN, 0};
        // Polling first keeps read from blocking when the terminal shows nothing more; 500 rounds
        // of 10 ms limit the wait to about five seconds.
        if (poll(&p, 1, 10) > 0) {
            char chunk[256];
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0)
                seen.append(chunk, static_cast<size_t>(n));
        }
    }
    return false;
}

class HiddenReply : public InputChannel {
protected:
    void SetUp() override
    {
        InputChannel::SetUp();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Echo must be on at the start, or finding it on after a reply would prove nothing.
        ASSERT_TRUE(echoOn(slave));
    }
    void TearDown() override
    {
        close(master);
        close(slave);
        InputChannel::TearDown();
    }
    int readHidden(char *buffer, uint32_t size, uint32_t *length, uint32_t *status)
    {
        // No file is passed, so the reply comes from standard input, and callers have to put the
        // slave there first. 10 is the length of the prompt.
        return vqlinp(ctx, buffer, size, length, "Password: ", 10, INPUT_MODE_HIDDEN, nullptr, status);
    }
    int master = -1;
    int slave = -1;
};

TEST_F(HiddenReply, IsReadWithoutEchoAndEchoComesBack)
{
    std::string seen;
    std::thread typist([&] {
        // The reply is typed only after echo has gone off; earlier, the terminal itself would show
        // the characters and the test would fail for the wrong reason.
        if (waitForShown(master, seen, "Password: ", 1) && waitForEcho(slave, false))
            (void)!write(master, "s3cret\n", 7);
    });
    char buffer[32];
    uint32_t length = 0, status = 0;
    int result;
    {
        // The swap ends with this block, before any EXPECT can print, so failure messages reach
        // the real output.
        StandardSwap swap(slave, slave);
        result = readHidden(buffer, sizeof buffer, &length, &status);
    }
    // The typist also appends to seen, so it must have finished before this thread uses the
    // string.
    typist.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 0u);
    // A hidden reply comes without its newline, unlike a line read in line mode.
    EXPECT_EQ(std::string(buffer, length), "s3cret");
    EXPECT_TRUE(echoOn(slave));
    // Output up to the newline is drained first, so an echoed reply would already be in seen when
    // it is searched.
    waitForShown(master, seen, "\n", 1);
    EXPECT_EQ(seen.find("s3cret"), std::string::npos) << seen;
}

// Changed inside a signal handler and read by the test, hence atomic.
std::atomic<int> userSignals{0};
void countSignal(int) { ++userSignals; }

TEST_F(HiddenReply, AnInterruptedReadIsStartedAgain)
{
    // A handler without SA_RESTART: the signal breaks the read off.
    struct sigaction counting {}, previous {};
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &counting, &previous), 0);
    userSignals = 0;

    // The signal is aimed at this thread, because one sent to the whole process could be delivered
    // to the typist and leave the read undisturbed.
    pthread_t reader = pthread_self();
    std::string seen;
    std::thread typist([&] {
        if (!waitForShown(master, seen, "Password: ", 1) || !waitForEcho(slave, false))
            return;
        pthread_kill(reader, SIGUSR1);
        // The second prompt is the sign that the read was started again. Echo is awaited once more
        // because the new attempt has to switch it off itself.
        if (waitForShown(master, seen, "Password: ", 2) && waitForEcho(slave, false))
            (void)!write(master, "pw\n", 3);
    });
    char buffer[32];
    uint32_t length = 0, status = 0;
    int result;
    {
        StandardSwap swap(slave, slave);
        result = readHidden(buffer, sizeof buffer, &length, &status);
    }
    typist.join();
    // The earlier action is put back so that later tests do not run with the counting handler.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(userSignals.load(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::string(buffer, length), "pw");
    EXPECT_TRUE(echoOn(slave));
}

// _exit may be called from a signal handler and skips the exit work of the copied test process.
// The 3 tells this way out from the child's normal 0.
void quitWithThree(int) { _exit(3); }

TEST_F(HiddenReply, ASignalThatEndsTheProcessLeavesEchoOn)
{
    // SIGTERM with its default action; SIGQUIT with a handler that ends the
    // process, as the driver's does.
    const struct { int signal; bool handled; } cases[] = {{SIGTERM, false}, {SIGQUIT, true}, {SIGHUP, false}};
    for (const auto &c : cases) {
        // Buffered output would otherwise be copied by fork and could be printed twice.
        std::fflush(stdout);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The action is set before the read, so the hidden read finds it in place and has to
            // let it take effect after restoring echo.
            if (c.handled)
                signal(c.signal, quitWithThree);
            else
                signal(c.signal, SIG_DFL);
            dup2(slave, 0);
            dup2(slave, 1);
            char buffer[32];
            uint32_t length = 0, status = 0;
            readHidden(buffer, sizeof buffer, &length, &status);
            // Nobody types, so this is reached only if the read gives up by itself; exit code 0
            // then fails either check of the parent.
            _exit(0);
        }
        // Echo being off shows that the child is inside the hidden read, so the signal cannot
        // arrive too early.
        ASSERT_TRUE(waitForEcho(slave, false)) << c.signal;
        kill(child, c.signal);
        int how = 0;
        ASSERT_EQ(waitpid(child, &how, 0), child);
        // Restoring echo must not swallow the signal: the handler's exit code 3 has to come
        // through, or the child has to be reported as killed by that very signal.
        if (c.handled) {
            EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 3) << c.signal;
        } else {
            EXPECT_TRUE(WIFSIGNALED(how) && WTERMSIG(how) == c.signal) << c.signal;
        }
        EXPECT_TRUE(echoOn(slave)) << "signal " << c.signal << " left echo off";
        // The prompt left over from this child is discarded, so the next case starts with an empty
        // terminal.
        tcflush(master, TCIOFLUSH);
    }
}

TEST_F(InputChannel, AHiddenReplyFromAPipeAndItsEnd)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "pw\n", 3), 3);
    // With the writing end closed, the second request meets the end of the pipe instead of
    // waiting.
    close(fds[1]);
    // The global qualifier is needed because the fixture's own open hides the system call. Prompts
    // go to /dev/null and stay out of the test's output.
    int devnull = ::open("/dev/null", O_WRONLY);
    char buffer[16];
    uint32_t length = 0, status = 0;
    int first, second;
    std::string reply;
    {
        StandardSwap swap(fds[0], devnull);
        first = vqlinp(ctx, buffer, sizeof buffer, &length, "pw? ", 4, INPUT_MODE_HIDDEN, nullptr, &status);
        // The reply is copied at once because the second request uses the same buffer and leaves
        // it empty.
        reply.assign(buffer, length);
        second = vqlinp(ctx, buffer, sizeof buffer, &length, "pw? ", 4, INPUT_MODE_HIDDEN, nullptr, &status);
    }
    close(fds[0]);
    close(devnull);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(reply, "pw");
    EXPECT_EQ(second, 1);
    /* The end of the pipe is the end of the input, not a failed read. */
    EXPECT_EQ(status, INPUT_STATUS_END);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], '\0');
}

} // namespace
