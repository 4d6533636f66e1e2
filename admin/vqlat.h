/*
** The two parts of AUTOTRACE as its control (vqlati) drives them: the plan
** (vqlatx), which has the server explain the statement into PLAN_TABLE and
** prints it, and the statistics (vqlats), which reads ten statistics of the
** user's session through a second session before and after the statement.
** Each part keeps a record of its own, made on its first enable.
*/
#ifndef VQLAT_H
#define VQLAT_H

#include <cstdint>

struct ClientContext;
struct AutotraceRecord;
struct AutotraceExplainRecord;
struct AutotraceStatsRecord;
struct StatementContext;

/* ---- The plan ------------------------------------------------------------- */

int vqlatxenb(ClientContext *ctx, AutotraceRecord *record);
int vqlatxbef(ClientContext *ctx, AutotraceExplainRecord *record);
int vqlatxaft(ClientContext *ctx, AutotraceExplainRecord *record, const char *text, int32_t length);
int vqlatxrpt(ClientContext *ctx, AutotraceExplainRecord *record);
void vqlatxfre(ClientContext *ctx, AutotraceExplainRecord *record);
/* Binds the statement identifier to position 1; the argument is the
** explain record. */
int vqlatxvbn(ClientContext *ctx, StatementContext *statement, void *argument);
int vqlatxdel(ClientContext *ctx, AutotraceExplainRecord *record);

/* ---- The statistics ---------------------------------------------------------- */

int vqlatsenb(ClientContext *ctx, AutotraceRecord *record);
int vqlatsbef(ClientContext *ctx, AutotraceStatsRecord *record);
int vqlatsaft(ClientContext *ctx, AutotraceStatsRecord *record, uint64_t rows);
int vqlatsrpt(ClientContext *ctx, AutotraceStatsRecord *record);
int vqlatsdis(ClientContext *ctx, AutotraceStatsRecord *record);
void vqlatsfre(ClientContext *ctx, AutotraceStatsRecord *record);
/* 1 when the statistics session answers a ping, else 0 with the server
** error number in *code (99999 without a service context). */
int vqlatsping(ClientContext *ctx, int32_t *code);
int32_t vqlatshda(ClientContext *ctx, void *parent, void **slot, uint32_t type);
int32_t vqlatshdf(ClientContext *ctx, void **slot, uint32_t type);
void vqlatsini(ClientContext *ctx, AutotraceStatsRecord *record);

/* The report's width and printing mode: LINESIZE but at most 58 columns,
** wrapped or truncated as SET WRAP says.  Both parts print their heading
** with it. */
uint32_t vqlatwidth(const ClientContext *ctx);
uint32_t vqlatmode(const ClientContext *ctx);
/* The heading message, then the underline of the report's width. */
void vqlathead(ClientContext *ctx, uint32_t message);
/* A blank line of the report ("\n", or more), keeping TRIMSPOOL's length. */
void vqlatblank(ClientContext *ctx, const char *text, uint32_t printedLength);

#endif
