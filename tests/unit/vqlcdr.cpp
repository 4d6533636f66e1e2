// The read-execute loop over a real script file: what a command-level line
// holds once it is read and joined.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file/file.h"
#include "support_counting_os.h"
#include "driver/vqldrv.h"

namespace {

class ReadLoop : public testsupport::InstanceTest {
protected:
    void afterInstance() override
    {
        if (file != nullptr)
            zfile::fileClose(file);
        if (name != nullptr)
            zfile::fileFreeName(name);
        if (!path.empty())
            unlink(path.c_str());
    }

    // Makes a file of the bytes the primary input and runs the loop to its end.
    std::string run(const std::string &content)
    {
        char temp[] = "/tmp/quillet_vqlcdr_XXXXXX";
        int fd = mkstemp(temp);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        path = temp;
        auto *layer = static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
        int status = 0;
        name = zfile::fileMakeName(layer, path, nullptr, &status);
        EXPECT_NE(name, nullptr);
        file = zfile::fileNewHandle(layer, name, zfile::kModeRead, zfile::kDirReadLines, 0, &status);
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(zfile::fileOpen(file), zfile::kFileOk);
        ctx->primaryInput.kind = INPUT_FILE;
        ctx->primaryInput.file = file;
        ctx->set.echo = 0;
        EXPECT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);
        testsupport::heap().output.clear();
        for (int steps = 0; steps < 100 && vqlcfd(ctx) != 0; ++steps)
            ;
        return testsupport::heap().output;
    }

    zfile::FileName *name = nullptr;
    zfile::File *file = nullptr;
    std::string path;
};

TEST_F(ReadLoop, NulBytesInsideACommandLineAreBlanks)
{
    const std::string script = std::string("prompt a\0b\0c\n", 13) +      // NULs between words
                               std::string("\0prompt lead\n", 13) +        // a NUL before the command
                               std::string("prompt x\0-\n", 11) + "y\n";   // a NUL before the continuation mark
    EXPECT_EQ(run(script), "a b c\nlead\nx  y\n");
}

} // namespace
