/*
** Files and file names: the one road by which scripts, spool files, SAVE and
** GET files, the EDIT buffer file, STORE SET files and the history file are
** opened and closed.  A name a user gives is expanded once (ESCCHAR,
** environment references, the installation home '?', the default extension)
** before anything is opened; a name whose expansion fails or would be cut is
** refused, never opened in a partly expanded form.  Nothing here runs a
** shell.
*/
#ifndef VQLFOP_H
#define VQLFOP_H

#include <cstdint>

struct ClientContext;
struct OsContext;

/* Open modes and directions (the file layer's numbers). */
enum : uint32_t {
    FOP_READ = 1025,
    FOP_WRITE_CREATE = 1026,
    FOP_WRITE_REPLACE = 1030,
    FOP_APPEND = 1040,
};
enum : uint32_t { FOP_DIR_READ = 16, FOP_DIR_WRITE = 64 };

/* Kinds of an open FileHandleRecord. */
enum : uint8_t { FOP_KIND_NONE = 0, FOP_KIND_STREAM = 1, FOP_KIND_LAYER = 2 };

/* Purposes of svqlfnvc. */
enum : int {
    FNV_SPOOL = 1,     /* SPOOL and HISTORY file names */
    FNV_EDIT = 2,      /* EDIT and SET EDITFILE */
    FNV_STORE = 3,     /* STORE SET */
    FNV_OTHER = 4,
    FNV_START = 5,     /* any name */
};

/* The expansion's working limit: a name of 512 bytes or more is refused. */
constexpr uint32_t FNV_NAME_LIMIT = 511;

/* What an open hands back; the caller clears it before the open and keeps
** it until vqlfcl. */
struct FileHandleRecord {
    void *path;        /* zfile::FilePath: the search path that found the file */
    void *name;        /* zfile::FileName the file was opened under */
    void *file;        /* zfile::File (kind 2) or FILE * (kind 1) */
    uint8_t kind;
    uint32_t osError;  /* errno of a failed stream open */
    uint8_t noWait;    /* set by the caller of a read: the open never waits (a FIFO
                       ** without a writer), for a file looked at before it is read */
    uint8_t replaceWhole; /* set by the caller of a write-replace of a whole file
                       ** (SAVE, STORE SET): the old file stays until the new one
                       ** is complete, and vqlfcl puts it in place */
    void *replacing;   /* zfile::OsReplacement of such a write in stdio mode
                       ** (kind 1), for vqlfcl; null otherwise */
};

/* Opens the expanded name.  1 opened (the record filled, nameOut holds the
** expanded name), 0 not (nameOut holds what the expansion produced, for the
** caller's message).  A write in stdio mode becomes an operating-system
** stream; everything else goes through the file layer. */
int vqlfop(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
           uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize);
/* The same, looking the expanded name up through the SQLPATH directories;
** nameOut receives the name under which it was found. */
int vqlpfo(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
           uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize);
/* START's fallback: each SQLPATH directory in turn, in order. */
int svqlpfo(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
            uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize);
/* Stdio mode: a read only tests that the file opens (the record stays
** empty); a write fills the record with a stream. */
int svqlpfoslf(ClientContext *ctx, const char *expanded, const char *defaultExtension, uint32_t mode,
               FileHandleRecord *record, char *nameOut, uint32_t nameSize, uint32_t direction);
/* Closes and releases what the record holds; 1, or 0 when the file layer
** reported a failure.  An empty record closes as a no-op. */
int vqlfcl(ClientContext *ctx, FileHandleRecord *record);

/* 1 when the name is acceptable for the purpose (purposes 1 to 4 refuse a
** name with white space in it; 5 takes any), else 0. */
int svqlfnvc(OsContext *os, const char *name, int purpose);
/* Expands the name with the default extension (may be null or empty) into
** out (size bytes).  The expanded length, or 0 on failure; on failure out
** holds what the expansion produced (possibly empty), for messages only.
** *status (may be null) gets the file layer's status of the failure. */
uint32_t svqlfnvedx(OsContext *os, int *status, char *out, uint32_t size, const char *name,
                    const char *defaultExtension);

#endif
