/*
** The per-instance record of the open message facilities.
*/
#ifndef VQLMSGF_H
#define VQLMSGF_H

struct ClientContext;

struct MessageFileRecord {
    void *qu1;
    void *qu2;
};

int vqlqu1ini(ClientContext *ctx, void *language);
int vqlqu2ini(ClientContext *ctx, void *language);
void vqlqu1cls(ClientContext *ctx);
void vqlqu2cls(ClientContext *ctx);

#endif
