// A command target: one line of operands after a fixed command word, run on
// a fresh instance, so that the command's option reader meets every shape
// of input.  The command word comes from the build (FUZZ_COMMAND); with none
// the whole input is a script for the command dispatcher.
#include "fuzz_support.h"

#ifndef FUZZ_COMMAND
#define FUZZ_COMMAND ""
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view word = FUZZ_COMMAND;
    std::string text = fuzzsupport::textOf(data, size);
    if (!word.empty())
        text = std::string(word) + " " + fuzzsupport::firstLine(text);
    fuzzsupport::runOnFreshInstance(text);
    return 0;
}
