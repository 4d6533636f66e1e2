// The instance commands: the input is a script (STARTUP, SHUTDOWN, ALTER
// DATABASE, ARCHIVE LOG, RECOVER with its replies on the lines after it,
// SHOW SGA) run by a local administrator's session on a fresh copy of a
// database, so that the commands' operand readers, their checks of words
// against each other and the RECOVER dialogue's reading of replies meet
// every shape of input while the instance really changes state.
#include "fuzz_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string from = fuzzsupport::templateDatabase("instance", "create table t (n number);\n");
    std::string text = fuzzsupport::textOf(data, size);
    if (!fuzzsupport::freshCopy(from, "work"))
        return 0;
    fuzzsupport::runOnFreshInstance(fuzzsupport::logonLine("work") + text);
    return 0;
}
