/*
** STAND-IN: the listing of object types, their methods and collection
** types is not built yet; it comes with the engine's user-defined types.
** Until then the dispatch's call for an object type reports that the
** listing is not available in this build (QU2-9201) and fails, as a
** listing whose describe call failed does: the command goes on and no
** further line of the listing is printed.
*/
#include "describe/vqldes.h"
#include "foundation/vqlerr.h"

int vqldestype(ClientContext *ctx, void *, const char *, uint16_t *, uint16_t, uint16_t, DescribeTarget *)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "DESCRIBE of an object type");
    return 0;
}
