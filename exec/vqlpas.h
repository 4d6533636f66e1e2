/*
** PASSWORD: changing a database password without ever showing it.  The
** command (vqlpas, declared with the command table) and the change flow
** (vqlpasc, declared with CONNECT, which runs it for an expired password)
** read the old, new and retyped passwords with hidden input; vqlpasd is the
** server step; svqlpas and svqlpasp are the prompts.  Every buffer that held
** a password is overwritten with zero bytes before it is freed.
*/
#ifndef VQLPAS_H
#define VQLPAS_H

#include <cstdint>

struct ClientContext;
struct OsContext;

/* Size of each password answer and of the user-name work buffers at least. */
constexpr uint32_t PASSWORD_TEXT_SIZE = 5000;

/* The user-name operand of PASSWORD into out (capacity *length in; the byte
** length out, 0 when none was given).  A name in double quotes keeps them.
** 1, or 0 when the operand reader refused it (its message printed). */
int vqlpasv(ClientContext *ctx, const char *text, char *out, uint32_t *length);
/* The server step: the password-change call on the user's session.  1 when
** its status is 0 or 1, else 0; the status in *status. */
int vqlpasd(ClientContext *ctx, const char *user, uint32_t userLength, const char *oldPassword,
            uint32_t oldLength, const char *newPassword, uint32_t newLength, uint32_t mode, int32_t *status);
/* The prompts: the notice with the user name, the old password when askOld,
** the new one and its repetition.  Each length is the capacity in and the
** byte length out.  1 when every prompt was answered; else 0 with all three
** answers emptied. */
int svqlpas(OsContext *os, const char *user, int askOld, char *oldPassword, uint32_t *oldLength,
            char *newPassword, uint32_t *newLength, char *repeated, uint32_t *repeatedLength);
/* One hidden prompt with the raw message text; 1 when a line was read and no
** interrupt is pending, else 0 with the answer emptied. */
int svqlpasp(ClientContext *ctx, const char *prompt, char *buffer, uint32_t *length);

#endif
