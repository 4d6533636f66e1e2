// What kind of statement a text is, from its first words: the class that
// decides how the engine runs it and the command type that the client
// reads (through the function code, statement attribute 10).  Works on any
// text, valid or not, so that a failed statement still has its code.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeng {

enum class StatementClass : uint8_t {
    empty,          // nothing but blanks and comments
    query,          // SELECT, WITH
    dml,            // INSERT, UPDATE, DELETE, MERGE
    ddl,            // CREATE, DROP, ALTER TABLE ..., TRUNCATE, COMMENT
    transaction,    // COMMIT, ROLLBACK, SAVEPOINT, SET TRANSACTION
    alterSession,   // ALTER SESSION
    block,          // BEGIN, DECLARE, CALL, stored-unit DDL
    userAdmin,      // CREATE/ALTER/DROP USER, GRANT, REVOKE
    objectDdl,      // CREATE/DROP SEQUENCE and [PUBLIC] SYNONYM: catalogue objects
    instance,       // ALTER DATABASE, ALTER SYSTEM, ALTER PLUGGABLE DATABASE: the instance
    unsupported,    // known statements the engine does not run
    unknown,        // no statement the dialect knows
};

struct Classification {
    StatementClass cls = StatementClass::unknown;
    uint16_t commandType = 0;     // the server's command type
    size_t verbOffset = 0;        // offset of the first word
};

Classification classify(std::string_view text);

// The function code the client reads for a command type: types reached by
// the codes 0..56 of the call interface's map go back to their code; all
// others are their own code.
uint16_t functionCode(uint16_t commandType);
// The command type of a function code (the client's map).
uint16_t commandTypeOfCode(uint16_t code);

}  // namespace zeng
