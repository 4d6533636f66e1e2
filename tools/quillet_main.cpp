// The quillet executable: everything lives in libquillet; main only builds
// the OS-layer record and hands the command line to the driver.
#include "quillet.h"

int main(int argc, char **argv)
{
    OsContext *os = svqlcxa(2, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (os == nullptr)
        return 1;
    return vqldrv(argc, argv, os, nullptr);
}
