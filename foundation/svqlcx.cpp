#include "quillet.h"
// placeholder until the OS layer lands
extern "C" int vqldrv(int, char **, OsContext *, ClientContext *) { return 1; }
