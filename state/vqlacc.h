/*
** ACCEPT: reads one reply from the primary input into a substitution
** variable after testing it against a type and an optional format.
*/
#ifndef VQLACC_H
#define VQLACC_H

#include <cstdint>

struct ClientContext;

/* Types of a reply (the variable types of the store). */
enum : int { ACCEPT_CHAR = 0, ACCEPT_DATE = 2, ACCEPT_BINARY_DOUBLE = 8, ACCEPT_NUMBER = 16, ACCEPT_BINARY_FLOAT = 17 };

/* The ACCEPT command; 1 or 0. */
int vqlacc(ClientContext *ctx, const char *text);
/* Tests the value (length bytes) against the type and the format; with
** valueTest 0 only the format is tested.  1 valid, 0 invalid after the
** message; with hide set no message shows the value. */
int vqlaccval(ClientContext *ctx, int type, int formatGiven, const char *format, int valueTest, const char *value,
              uint32_t length, int hide);

#endif
