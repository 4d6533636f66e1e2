// The engine's SQL generator: a query or DML text translated into the text
// SQLite runs (parse, resolution without a catalogue, generation), for each
// statement class, with the offsets of the result mapped back.
#include "engine/translate.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    struct Kind {
        zeng::StatementClass cls;
        uint16_t commandType;
    };
    // A query, an INSERT, an UPDATE, a DELETE and a definition.
    static constexpr Kind kinds[] = {{zeng::StatementClass::query, 3},
                                     {zeng::StatementClass::dml, 2},
                                     {zeng::StatementClass::dml, 6},
                                     {zeng::StatementClass::dml, 7},
                                     {zeng::StatementClass::ddl, 1}};
    for (const Kind &k : kinds) {
        zeng::Translation t;
        zeng::Diag d;
        zeng::TranslateOptions o;
        o.sessionUser = "TESTER";
        o.cls = k.cls;
        o.commandType = k.commandType;
        if (zeng::translate(text, o, t, d) == zeng::kOk)
            for (size_t i = 0; i <= t.sql.size(); i += 7)
                t.originalOffset(i);
    }
    return 0;
}
