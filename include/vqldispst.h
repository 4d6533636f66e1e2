/*
** Per-instance state of the command dispatcher beyond the fields the context
** lists directly.
*/
#ifndef VQLDISPST_H
#define VQLDISPST_H

#include <cstdint>

struct DispatcherState {
    /* The ESCAPE character in force before a CONNECT text set it to a
    ** backslash for its substitution pass; put back right after the pass. */
    char savedEscape;
};

#endif
