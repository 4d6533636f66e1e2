/*
** HISTORY: the numbered list of commands typed at the primary input.  An
** entry is a run of lines whose more-lines flags are 1, ended by a line
** whose flag is 0; entries are numbered from 1 at the head.
*/
#ifndef VQLHIS_H
#define VQLHIS_H

#include <cstdint>

struct ClientContext;

struct HistoryEntry {
    char *text;              /* the line with its line feed and a NUL */
    HistoryEntry *next;      /* newer */
    HistoryEntry *previous;  /* older */
    uint8_t moreLines;
};

struct HistoryList {
    HistoryEntry *head;
    HistoryEntry *tail;
    HistoryEntry *current;
    HistoryEntry *savedCurrent;
    uint64_t textCapacity;
    int64_t byteBudget;
    uint64_t entryCount;
    uint64_t position;
    uint64_t savedPosition;
    uint64_t lastRunEntry;
    uint64_t recordedLines;
    uint32_t modified;
    uint32_t lastLineExcluded;
    uint32_t suspended;      /* a command reading a reply of its own: nothing is recorded */
};

/* Result codes of the list operations. */
enum : int {
    HIS_OK = 1,
    HIS_NO_CAPACITY = 2,
    HIS_NO_LINE = 3,
    HIS_BUDGET = 4,
    HIS_OPEN = 6,
    HIS_CLOSE = 7,
    HIS_DOES_NOT_FIT = 8,
    HIS_READ = 9,
    HIS_NO_MEMORY = 10,
    HIS_NOTHING = 11,
    HIS_NULL = 12,
};

constexpr uint64_t HISTORY_TEXT_CAPACITY = 5000;

int vqlhis(ClientContext *ctx, const char *text);
int vqlhisAddRecord(ClientContext *ctx, HistoryList *list, const char *text, uint32_t length);
int vqlhisIsCommandExcluded(ClientContext *ctx, const char *line);
void vqlhisRCWalker(ClientContext *ctx, int code);
uint64_t vqlhisGetCurrentPointer(ClientContext *ctx, const HistoryList *list);
int vqlhisUpdateCurrentFlag(ClientContext *ctx, HistoryList *list, uint8_t flag);
int vqlhisTrimList(ClientContext *ctx, HistoryList *list);
HistoryList *vqlhisCreateList(ClientContext *ctx, HistoryList *list);
int vqlhisInitialiseList(ClientContext *ctx, HistoryList *list, uint64_t capacity);
int vqlhisDestroyList(ClientContext *ctx, HistoryList *list);
int vqlhisDeleteEntireList(ClientContext *ctx, HistoryList *list);
int vqlhisDeleteCurrentRecord(ClientContext *ctx, HistoryList *list);
int vqlhisGetCurrentRecord(ClientContext *ctx, HistoryList *list, char *buffer);

/* SET HISTORY: the list rebuilt empty for the new setting; 1, or 0 after
** the message. */
int vqlhisset(ClientContext *ctx);
/* The read-execute loop closes the open entry before it reads the next
** command line. */
void vqlhisclose(ClientContext *ctx);
/* ACCEPT and the like read replies that are no commands: 1 stops the
** recording, 0 lets it go on. */
void vqlhissuspend(ClientContext *ctx, int on);

#endif
