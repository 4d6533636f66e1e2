/*
** Per-instance state of the lexical scanner: what the WITH-clause detector
** carries from one line of a statement to the next, whether it has found
** an inline function or procedure in the statement being collected, and
** whether the statement's first line was scanned already.
*/
#ifndef VQLLEXST_H
#define VQLLEXST_H

#include <cstdint>

/* Bits of LexerState::withScanState. */
enum : uint16_t {
    WITH_IN_LITERAL = 0x01,   /* inside a string literal in single quotes */
    WITH_PAREN = 0x02,        /* an opening parenthesis came after WITH */
    WITH_AS_IS = 0x04,        /* AS or IS came after WITH */
    WITH_SEEN = 0x08,         /* WITH seen: a WITH clause may be starting */
    WITH_UNIT = 0x20,         /* FUNCTION or PROCEDURE came after WITH */
};

struct LexerState {
    uint16_t withScanState;      /* 0 after construction; the callers reset it per statement */
    uint32_t withFunctionFound;  /* 1 once an inline declaration was found; cleared by execution */
    uint32_t firstLineScanned;   /* 1 while the line a statement starter scanned waits for the read loop */
};

#endif
