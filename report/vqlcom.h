/*
** COMPUTE records: the function codes, their words, the listing of one
** record and the frees that CLEAR COMPUTES uses.  The command itself
** (vqlcom) is declared with the command table.
*/
#ifndef VQLCOM_H
#define VQLCOM_H

#include <cstdint>

#include "report/vqlrpt.h"

/* ComputeFunction codes; their order is the order of the summary lines. */
enum : uint32_t {
    COMPUTE_AVG = 1,
    COMPUTE_COUNT = 2,
    COMPUTE_MINIMUM = 3,
    COMPUTE_MAXIMUM = 4,
    COMPUTE_NUMBER = 5,
    COMPUTE_SUM = 6,
    COMPUTE_STD = 7,
    COMPUTE_VARIANCE = 8,
};

/* The word of a function code ("avg" ... "variance"): the default label and
** the word of the listing; null for any other code. */
const char *vqlcomword(uint32_t code);

/* Lists one record as one COMPUTE line; 1 (nothing for null). */
int vqlcomout(ClientContext *ctx, const ComputeRecord *record);

/* Frees the record with its names and labels and returns its next; null
** gives null. */
ComputeRecord *vqlcombfre(ClientContext *ctx, ComputeRecord *record);

/* Frees every record from the given one; 1.  The caller empties the list
** head. */
int vqlcomfra(ClientContext *ctx, ComputeRecord *first);

#endif
