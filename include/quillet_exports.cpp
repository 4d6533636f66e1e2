// libquillet.so is built from quillet_core linked whole; this unit only
// gives the shared library a source of its own.
#include "quillet.h"
