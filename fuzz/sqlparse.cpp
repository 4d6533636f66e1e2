// The engine's SQL parser: the statement is read into its tree (tokens,
// nodes and the checks on them) under a small depth limit and the usual one.
#include "engine/diag.h"
#include "engine/sqltree.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t depth : {size_t{8}, zeng::kMaxNesting}) {
        zeng::Tree tree;
        tree.text = text;
        zeng::Diag d;
        zeng::parseStatement(tree, d, depth);
    }
    return 0;
}
