/*
** CLEAR's confirmation; the command (vqlcle) is declared with the report
** records, since the teardown calls it.
*/
#ifndef VQLCLE_H
#define VQLCLE_H

#include <cstdint>

struct ClientContext;

/* Prints the confirmation of the CLEAR keyword row (1-based) when the
** command CLEAR was typed at the primary input and the instance is not
** silent; nothing otherwise. */
void vqlcleard(ClientContext *ctx, uint32_t row);

#endif
