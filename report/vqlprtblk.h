/*
** The line block of the title item interpreter, shared by the plain title
** line printer (vqlprt.cpp) and the HTML title row (vqlprthtm.cpp).
*/
#pragma once

#include <cstdint>

#include "report/vqlqry.h"

struct TitlePrintBlock {
    char formatText[100];
    char *leftText, *leftUnderline, *leftBold;
    char *centerText, *centerUnderline, *centerBold;
    char *rightText, *rightUnderline, *rightBold;
    uint32_t bufferSize;        /* bytes of each line buffer */
    uint32_t limit;             /* text bytes a line takes */
    uint32_t leftPosition;
    uint32_t centerLength;
    uint32_t rightLength;
    uint8_t inCenter, inRight;
    uint8_t boldOn, underlineOn;
    uint8_t lineHasText;
    uint8_t leftUsed, centerUsed, rightUsed;
};

/* Blanks the line buffers and forgets the segments of the line. */
void vqlpcbrst(ClientContext *ctx, TitlePrintBlock *block);
void vqlputlin(ClientContext *ctx, TitlePrintBlock *block, uint32_t lineEnds, StatementContext *statement);
/* The built line as one HTML table row of three cells. */
void vqlprttdtag(ClientContext *ctx, TitlePrintBlock *block, uint32_t lineEnds, StatementContext *statement);
/* Around a title in HTML table mode: the open table is closed and a title
** table opened; afterwards the title table is closed and a data table
** opened (after a failed title with two paragraphs between). */
void vqlprthtmbeg(ClientContext *ctx);
void vqlprthtmend(ClientContext *ctx, int ok);
