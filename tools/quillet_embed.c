/*
** quillet-embed: a program that embeds libquillet, as a web front end or
** any other host program would, and shows what the instance hands to its
** callbacks.  It is written in C to show that the interface needs nothing
** else.
**
**   quillet-embed [--mode N] [--restrict N] [--allow LIST] [--set TEXT]...
**                 [--user NAME [--identifier ID] [--privilege N] [--password-fd N]]
**                 [--reply TEXT]...
**
** It creates an instance in the mode (0 plain, 1 web, 2 web with privileged
** logons) at the RESTRICT level, gives it the allowed connect identifiers
** (--allow) and the SET operands (--set), connects when a user is given
** (the password is one line read from the file descriptor --password-fd,
** never an argument), and then runs its standard input: each part up to a
** line holding only "%%" is one call of svqlmExecute.  The instance is
** destroyed at the end.
**
** What it prints: each call and its result ("= execute 0"); every text of
** the output callback line by line as "[channel] line", a piece that ends
** without a line feed as "[channel~] piece", the pause request (channel 7,
** no text) as "[7] (pause)"; every input request as "<mode> prompt",
** answered with the next --reply, or with the end of the input when none is
** left; and last the number of memory blocks the instance did not give back,
** which is always 0.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quillet_embed.h"

/* The blocks the instance holds: what its allocator gave and its free
** callback has not taken back. */
static long liveBlocks;

static void *countedAllocate(struct OsContext *os, uint64_t size)
{
    (void)os;
    void *block = malloc(size != 0 ? size : 1);
    if (block != NULL)
        liveBlocks++;
    return block;
}

static void *countedReallocate(struct OsContext *os, void *block, uint64_t size)
{
    (void)os;
    void *moved = realloc(block, size != 0 ? size : 1);
    if (moved != NULL && block == NULL)
        liveBlocks++;
    return moved;
}

static int countedFree(struct OsContext *os, void *block)
{
    (void)os;
    if (block != NULL)
        liveBlocks--;
    free(block);
    return 0;
}

static int showOutput(struct OsContext *os, struct OutputRequest *request)
{
    (void)os;
    if (request->channel == 7 && request->length == 0) {
        printf("[7] (pause)\n");
        return 0;
    }
    const char *p = request->text;
    const char *end = request->text + request->length;
    while (p < end) {
        const char *newline = memchr(p, '\n', (size_t)(end - p));
        if (newline == NULL) {
            printf("[%u~] %.*s\n", request->channel, (int)(end - p), p);
            break;
        }
        if (newline == p)
            printf("[%u]\n", request->channel);
        else
            printf("[%u] %.*s\n", request->channel, (int)(newline - p), p);
        p = newline + 1;
    }
    return 0;
}

/* The replies to the instance's questions, taken in order. */
static char **replies;
static int replyCount;
static int replyNext;

static int answerInput(struct OsContext *os, struct InputRequest *request)
{
    (void)os;
    printf("<%u> %.*s\n", request->mode, (int)request->promptLength, request->prompt != NULL ? request->prompt : "");
    request->length = 0;
    if (request->mode == 3 || request->mode == 4)
        return 0;
    if (replyNext >= replyCount || request->buffer == NULL || request->size < 2) {
        request->status = 1; /* the end of the input */
        return 1;
    }
    const char *reply = replies[replyNext++];
    size_t n = strlen(reply);
    if (n + 1 >= request->size)
        n = request->size - 2;
    memcpy(request->buffer, reply, n);
    request->buffer[n] = '\n';
    request->buffer[n + 1] = '\0';
    request->length = (uint32_t)(n + 1);
    return 0;
}

/* One line from the file descriptor, without its line feed; read a byte at
** a time so that nothing after the line is taken from the descriptor. */
static int readLine(int fd, char *line, size_t size)
{
    size_t n = 0;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        if (n + 1 < size)
            line[n++] = c;
    line[n] = '\0';
    return 1;
}

/* The whole rest of the standard input, NUL-terminated. */
static char *readAll(void)
{
    size_t size = 4096, used = 0;
    char *text = malloc(size);
    ssize_t got;
    while (text != NULL && (got = read(0, text + used, size - used - 1)) > 0) {
        used += (size_t)got;
        if (size - used < 2) {
            char *bigger = realloc(text, size * 2);
            if (bigger == NULL)
                free(text);
            text = bigger;
            size *= 2;
        }
    }
    if (text != NULL)
        text[used] = '\0';
    return text;
}

static void usage(void)
{
    fprintf(stderr, "usage: quillet-embed [--mode N] [--restrict N] [--allow LIST] [--set TEXT]...\n"
                    "                     [--user NAME [--identifier ID] [--privilege N] [--password-fd N]]\n"
                    "                     [--reply TEXT]...\n");
}

int main(int argc, char **argv)
{
    unsigned mode = 0, restrictLevel = 0, privilege = 0;
    const char *allow = NULL, *user = NULL, *identifier = "";
    int passwordFd = -1;
    const char **settings = calloc((size_t)argc, sizeof *settings);
    int settingCount = 0;
    replies = calloc((size_t)argc, sizeof *replies);
    if (settings == NULL || replies == NULL)
        return 1;
    for (int i = 1; i < argc; i++) {
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (value == NULL) {
            usage();
            return 2;
        }
        if (strcmp(argv[i], "--mode") == 0)
            mode = (unsigned)atoi(value);
        else if (strcmp(argv[i], "--restrict") == 0)
            restrictLevel = (unsigned)atoi(value);
        else if (strcmp(argv[i], "--allow") == 0)
            allow = value;
        else if (strcmp(argv[i], "--set") == 0)
            settings[settingCount++] = value;
        else if (strcmp(argv[i], "--user") == 0)
            user = value;
        else if (strcmp(argv[i], "--identifier") == 0)
            identifier = value;
        else if (strcmp(argv[i], "--privilege") == 0)
            privilege = (unsigned)atoi(value);
        else if (strcmp(argv[i], "--password-fd") == 0)
            passwordFd = atoi(value);
        else if (strcmp(argv[i], "--reply") == 0)
            replies[replyCount++] = argv[i + 1];
        else {
            usage();
            return 2;
        }
        i++;
    }

    struct ClientContext *ctx = NULL;
    int result = svqlmInitiate(&ctx, restrictLevel, QUILLET_INTERFACE_11, countedAllocate, countedReallocate,
                               countedFree, showOutput, answerInput, mode);
    printf("= initiate %d\n", result);
    if (result != 0)
        return 1;

    if (allow != NULL) {
        union SetVariableRequest request;
        memset(&request, 0, sizeof request);
        request.connectList.code = QUILLET_SET_CONNECT_LIST;
        request.connectList.list = allow;
        printf("= allow %d\n", svqlmSetVariable(ctx, &request));
    }
    for (int i = 0; i < settingCount; i++) {
        union SetVariableRequest request;
        memset(&request, 0, sizeof request);
        request.options.code = QUILLET_SET_OPTIONS;
        request.options.text = settings[i];
        printf("= set %d\n", svqlmSetVariable(ctx, &request));
    }

    if (user != NULL) {
        char password[512] = "";
        if (passwordFd >= 0)
            readLine(passwordFd, password, sizeof password);
        struct QuilletText u = {user, (uint32_t)strlen(user)};
        struct QuilletText p = {password, (uint32_t)strlen(password)};
        struct QuilletText d = {identifier, (uint32_t)strlen(identifier)};
        result = svqlmConnect(ctx, &u, &p, &d, privilege);
        memset(password, 0, sizeof password);
        printf("= connect %d\n", result);
    }

    char *input = readAll();
    if (input == NULL)
        return 1;
    /* Each part up to a line "%%" is one text. */
    char *text = input;
    for (;;) {
        char *mark = strstr(text, "%%\n");
        while (mark != NULL && mark != text && mark[-1] != '\n')
            mark = strstr(mark + 1, "%%\n");
        if (mark != NULL)
            *mark = '\0';
        printf("= execute %d\n", svqlmExecute(ctx, text));
        if (mark == NULL)
            break;
        text = mark + 3;
    }
    free(input);

    printf("= terminate %d\n", svqlmTerminate(ctx));
    printf("= blocks left %ld\n", liveBlocks);
    free(settings);
    free(replies);
    return liveBlocks == 0 ? 0 : 1;
}
