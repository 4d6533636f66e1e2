// The quillet executable: everything lives in libquillet; main only hands the
// command line to the driver.
#include "quillet.h"

int main(int argc, char **argv)
{
    return vqldrv(argc, argv, nullptr, nullptr);
}
