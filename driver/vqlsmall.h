/*
** The waits and the screen clearing that the report writer's page break and
** HELP share with the small commands: the PAUSE-setting wait between pages,
** the hooks around it, and clearing the terminal screen.
*/
#ifndef VQLSMALL_H
#define VQLSMALL_H

#include <cstdint>

struct ClientContext;
struct OsContext;

/* The PAUSE-setting wait between report pages; 1. */
int vqlpau(ClientContext *ctx);

/* Hooks run just before and after each PAUSE-setting wait; 1. */
int svqlpaua(OsContext *os);
int svqlpaub(OsContext *os);

/* Clears the terminal screen, or prints lines line feeds where no clearing
** program can be run; 1. */
int svqlcsc(OsContext *os, int32_t lines);

/* Reports that no help is available (QU2-0176); 1. */
int vqlhlp(ClientContext *ctx);

/* The operating-system layer's say before HELP runs: nonzero ends HELP at
** once.  This layer has nothing to say: 0. */
int svqlhel(OsContext *os);

struct StatementContext;
/* HELP's row step: prints the fetched line on the help channel; 0 stops
** the fetching (an interrupt). */
int vqlhelf(ClientContext *ctx, StatementContext *statement, void *argument);

#endif
