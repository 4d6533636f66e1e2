// File and path services of the client library.
//
// This service owns:
//  - `FileLayer`, the per-instance file-layer context: the product words it
//    was started with, the installation kind, and the three standard files
//    (input, output, error) over descriptors 0, 1 and 2;
//  - `FileName` (a name to open, possibly found through a search path),
//    `FilePath` (a list of directories searched in order) and `File` (an
//    open or openable file with its own buffer);
//  - line, key and block I/O on those files with the small-integer results
//    the callers test, and the hidden line read for passwords;
//  - plain operating-system streams (FILE*) for the stdio mode;
//  - file-name services: expansion of environment references and of the
//    installation home, splitting and building names, bounded environment
//    reads.
//
// Nothing here ever runs a shell: name expansion is a byte loop over the
// text, with no command substitution, no globbing and no word splitting.
// There is no global mutable state; every File, FileName and FilePath belongs
// to the FileLayer it was made with, and several layers may live in one
// process.  Every buffer written is bounded by the size given with it.
//
// ---------------------------------------------------------------------------
// Results
//   Functions that return `int` return 0 (kFileOk) on success and one of the
//   negative FileStatus values on failure; fileRead and fileReadKey return a
//   count or a byte on success.  errno is left as the failing system call set
//   it, and the error is also kept in the File (fileLastOsError), so that it
//   survives until the caller reports it.
//
// Open modes and directions (the numbers the callers pass)
//   1025 read                 the file must exist
//   1026 write, creating      created when missing; an existing file is kept
//                             and written at its end (nothing is destroyed)
//   1030 write, replacing     created when missing, emptied when present
//   1040 append               written at the end; FAILS when the file does not
//                             exist (APPEND retries with 1026)
//   Directions: 16 read, 18 read by lines (same as 16 here), 64 write.  A read
//   mode needs a read direction and a write mode a write direction.  Every
//   descriptor is opened close-on-exec; a directory is refused (EISDIR).
//
// Buffering
//   Output is kept in the File's buffer and written with write(2) when the
//   buffer is full, on fileFlush and on fileClose.  The standard error file
//   is not buffered.  Reading the layer's standard input first flushes the
//   layer's standard output and the C stdout stream (which the stdio mode
//   prints through), so a prompt always shows before the read.  A
//   write that the system accepts only in part is continued; a write that
//   makes no progress is kFileEndOfFile (-1, "short write"); a system error,
//   EPIPE among them, is kFileOsError (-2) and the buffered bytes are dropped.
//   While a layer lives, SIGPIPE has a handler that does nothing (when its
//   action was the default), so a write to a closed pipe is reported, never
//   fatal, and no write pays a system call for it.  A program started with
//   exec gets the default action back.  fileTerminate restores the caller's
//   action, after consuming a SIGPIPE left pending by a blocked thread; the
//   layers of one process must end in the reverse order of their start for
//   each to keep the hold to its end.
//
// Line reads (fileRead)
//   One line with its newline.  A line longer than the room given comes in
//   pieces: each piece fills the room, and the rest follows on the next call.
//   The last line of a file without a newline comes back without one.  After
//   the last byte the result is kFileEndOfFile.  EINTR is retried and never
//   reported.  A read error after some bytes of a line returns those bytes
//   first; the error is reported on the next call.
//
// Name expansion (osExpandName)
//   $NAME and ${NAME}    the value of the environment variable NAME (letters,
//                        digits and '_', not starting with a digit); the value
//                        is inserted as it stands and never rescanned.
//   ?                    as the first character, followed by '/' or by the end
//                        of the name: the installation home, $ZENDAL_HOME.
//   \c                   the character c taken literally (so "\$", "\?" and
//                        "\@" stand for themselves); a final backslash stands
//                        for itself.
//   A '$' not followed by a name or '{' is literal.  An undefined variable (or
//   an unset ZENDAL_HOME for '?') is kFileUndefinedVariable and "${" without
//   "}" is kFileBadName; in both cases the output holds the name with the
//   unexpanded reference left as written, for messages.  Nothing else (no
//   '~', no wildcards, no quotes) has a meaning.
//
// Splitting names (osSplitFileName)
//   directory  everything up to and including the last '/', or empty
//   base       the last component up to its last '.'
//   extension  after that '.'; a component whose only '.' is its first
//              character (".profile") has no extension.  "a." has an empty
//              extension: hasExtension tells "a." from "a".
//   osBuildFileName(parts) gives back the name that was split.
//
// Search paths
//   fileMakePath takes a ':'-separated list of directories; empty entries are
//   skipped.  fileMakeName with a path looks a relative name up in each
//   directory in order and takes the first that holds an entry that is not a
//   directory; an absolute name is taken as it stands when it exists.
//
// Installation kind (fileInit)
//   kInstallNone 0     ZENDAL_HOME is not set
//   kInstallFull 1     $ZENDAL_HOME/<product> is a directory (site files in
//                      ?/<product>/admin/)
//   kInstallFlat 2     ZENDAL_HOME is set but holds no <product> directory: a
//                      flat kit whose files sit in the home itself
//
// Hidden reads (osPromptNoEcho)
//   When standard input is a terminal, echo is turned off around the read and
//   restored on every way out: normal return, error, and a read interrupted by
//   a signal (EINTR ends the hidden read with kFileInterrupted, after the
//   restore).  A caller whose process may be ended by a signal while the read
//   waits (SIGINT, SIGTERM) can call osRestoreEcho from its signal handler: it
//   is async-signal-safe.  When standard input is not a terminal the line is
//   read as it is.  The newline is not stored; the rest of a line longer than
//   the buffer is discarded (never left to be read as a command); the bytes
//   of the line are wiped from the file's buffer.
#ifndef ZPLAT_FILE_FILE_H
#define ZPLAT_FILE_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace zfile {

enum FileStatus : int {
  kFileOk = 0,
  kFileEndOfFile = -1,          // end of file, or a write that made no progress
  kFileOsError = -2,            // the system call failed; see errno / fileLastOsError
  kFileBadName = -3,            // empty name, NUL inside, "${" without "}"
  kFileTooLong = -4,            // the result does not fit the room given
  kFileBadMode = -5,            // unknown mode, or mode and direction disagree
  kFileNotOpen = -6,            // the file is not open, or not open that way
  kFileNotFound = -7,           // no directory of the search path holds the name
  kFileUndefinedVariable = -8,  // $NAME / ${NAME} / '?' refers to an unset variable
  kFileInterrupted = -9,        // a hidden read was interrupted by a signal
  kFileNoMemory = -10,
  kFileBadArgument = -11,       // a null object or buffer where one is required
};

enum OpenMode : uint32_t {
  kModeRead = 1025,
  kModeWriteCreate = 1026,
  kModeWriteReplace = 1030,
  kModeAppend = 1040,
};

enum Direction : uint32_t {
  kDirRead = 16,
  kDirReadLines = 18,
  kDirWrite = 64,
};

enum InstallKind : uint8_t {
  kInstallNone = 0,
  kInstallFull = 1,
  kInstallFlat = 2,
};

// Kinds reported by fileVfsKind; printed as "DEF", "OSF", "SHL", "UNK", "CB".
enum VfsKind : int {
  kVfsDefault = 0,
  kVfsOsFiles = 1,
  kVfsShared = 2,
  kVfsUnknown = 3,
  kVfsCallback = 4,
};

// The size of the buffer each standard file gets.
inline constexpr size_t kStandardBufferSize = 8192;
// The longest name (directory and file) a FileName may hold.
inline constexpr size_t kMaxNameLength = 4095;

struct FileLayer;
struct FileName;
struct FilePath;
struct File;

// ---------------------------------------------------------------------------
// The file-layer context

// Starts the file services of one instance.  `product` names the product's
// directory under the installation home ("quillet"); `productKit` names its
// flat kit ("quilletic").  Stores the installation kind in *installKind (when
// not null).  Takes SIGPIPE for the layer's lifetime (Buffering, above).
// Returns null (and *status, when not null, kFileNoMemory or
// kFileBadArgument for an empty product word) on failure.
FileLayer *fileInit(std::string_view product, std::string_view productKit, uint8_t *installKind,
                    int *status);
// Flushes the standard output, restores terminal echo if a hidden read left it
// off, gives back the SIGPIPE action, and releases the layer with its
// standard files.  Files, names and paths made with the layer must be closed
// or freed before.  Null is ignored.
void fileTerminate(FileLayer *layer);

File *fileStdin(FileLayer *layer);
File *fileStdout(FileLayer *layer);
File *fileStderr(FileLayer *layer);
uint8_t fileInstallKind(const FileLayer *layer);
// The file-system kind serving a product's files; this layer always uses the
// operating system's files (kVfsOsFiles).  `scope` and `reserved` are
// accepted for the callers' sake and not used.
int fileVfsKind(const FileLayer *layer, std::string_view product, int scope, int reserved);

// ---------------------------------------------------------------------------
// Names and search paths

// A search path of the ':'-separated directories in `list`.  Null with
// *status set on failure (an empty list gives an empty path, not a failure).
FilePath *fileMakePath(FileLayer *layer, std::string_view list, int *status);
// Appends one directory to the path's list (kFileBadName for an empty one).
int filePathAdd(FilePath *path, std::string_view directory);
// Releases a path object; null is ignored.
int fileFreeHandle(FilePath *path);

// A name object.  Without a path, `name` is taken as it stands.  With a path,
// the name is looked up in the path's directories (above) and the object holds
// the name under which it was found; kFileNotFound when none holds it.
FileName *fileMakeName(FileLayer *layer, std::string_view name, FilePath *path, int *status);
// The full name held (NUL-terminated; valid until fileFreeName).
const char *fileNameText(const FileName *name);
// Releases a name object; null is ignored.  A File made for the name must be
// closed first.
int fileFreeName(FileName *name);

// ---------------------------------------------------------------------------
// Files

// A file object for `name` with the open mode, direction and buffer size
// (0 selects kStandardBufferSize).  It is not open yet.  The name object must
// outlive the file.  Null with *status set on failure.
File *fileNewHandle(FileLayer *layer, FileName *name, uint32_t mode, uint32_t direction,
                    size_t bufferSize, int *status);
// Opens the file as its mode says.  kFileOsError (errno set) when the system
// refuses; kFileBadMode for an unknown mode or a mode that disagrees with the
// direction; kFileBadArgument for a file already open or a standard file.
int fileOpen(File *file);
// Opens a write-replace file (mode 1030) so that the file of that name is
// replaced only once the new text is whole: the text goes to a new file
// beside it (same directory, the old file's permission bits), and
// fileClose syncs that file and renames it over the old one.  A write,
// the sync or the rename failing makes fileClose fail, removes the new
// file and leaves the old one as it was.  A name that is not a regular
// file (a link, a FIFO, a device), a file of another owner or one we may
// not write, or a directory where no file can be made beside it, is
// opened as fileOpen opens it.  The results of
// fileOpen; kFileBadMode for any other mode.
int fileOpenReplacing(File *file);
// Opens a file for reading as fileOpen does, except that the open itself
// never waits: a FIFO without a writer (or a device that would block) opens
// at once, for a caller that means to look at what it opened (fileFacts)
// before it reads.  The descriptor is put back to blocking reads after the
// open.  The results of fileOpen; kFileBadMode for a mode that does not read.
int fileOpenNoWait(File *file);
// What the open descriptor of a file is, read with fstat(2) on the
// descriptor itself: the answer is about the very file being read, whatever
// its name names by now.
struct FileFacts {
  uint32_t owner = 0;        // the owning user id
  uint32_t permissions = 0;  // the permission bits (mode & 07777)
  bool regular = false;      // a regular file: no directory, FIFO, device or socket
};
// kFileOk; kFileNotOpen for a file that is not open (a standard file
// included); kFileOsError (errno) when fstat fails.
int fileFacts(const File *file, FileFacts *facts);
// Flushes a written file, closes its descriptor and releases the object; the
// object is released whatever the result (also when it never opened).  A
// written file that lost bytes to an earlier failed write closes with
// kFileOsError (errno that write's error), so the loss is never reported
// as success.  The
// layer's standard files are flushed but stay open and owned by the layer.
// Null is kFileOk.
int fileClose(File *file);
// Removes the file of that name (not a directory).
int fileDelete(FileLayer *layer, std::string_view name);

// Reads one line (above) into buffer, storing at most maxBytes bytes; no NUL
// is written.  Returns the count stored (> 0), kFileEndOfFile or kFileOsError.
// maxBytes 0 returns 0.
int fileRead(File *file, char *buffer, size_t maxBytes);
// Reads one byte and returns it (0..255), or kFileEndOfFile / kFileOsError.
// When the file is a terminal in line mode, the rest of the typed line is
// discarded up to and including its newline, so that the line typed to answer
// the key is not read again as input.
int fileReadKey(File *file);
// Appends bytes to the file's output (above).  kFileOk on success (never a
// count: callers test the low 16 bits for -1 and -2), kFileEndOfFile for a
// write that made no progress, kFileOsError for a system error.
int fileWrite(File *file, const char *text, size_t length);
// The write buffer of a file open for buffered writing, for a caller that
// shapes its text in place: buffer[*held, capacity) is free, and text put
// there is kept by adding its length to *held, as a fileWrite of it would
// have kept it (nothing is written on the way, so no error can come).  The
// buffer and its capacity stay while the file is open; *held moves with
// every write and drain.  false for a file that cannot be written so.
struct FileWriteWindow {
  char *buffer;
  size_t capacity;
  size_t *held;
};
bool fileWriteWindow(File *file, FileWriteWindow *window);
// Writes out what the file's buffer holds; kFileOk for a file read from.
int fileFlush(File *file);
// The errno of the last failed system call on the file (0 when none).
int fileLastOsError(const File *file);
// Whether the file's descriptor is a terminal.
bool fileIsTerminal(const File *file);

// ---------------------------------------------------------------------------
// Hidden line read (passwords)

// Shows the prompt on the layer's standard output and reads one line from
// its standard input without echo (above).  Stores at most size - 1 bytes and
// a NUL; *length gets the count without the newline.  kFileOk, or
// kFileEndOfFile (nothing read), kFileOsError, kFileInterrupted,
// kFileBadArgument.
int osPromptNoEcho(FileLayer *layer, const char *prompt, size_t promptLength, char *buffer,
                   size_t size, size_t *length);
// Puts back the terminal settings a hidden read changed, if it is still
// waiting; does nothing otherwise.  Async-signal-safe.
void osRestoreEcho(FileLayer *layer);

// ---------------------------------------------------------------------------
// Operating-system streams (stdio mode)

// Opens a stream with one of the open modes: 1025 "r"; 1026 and 1040 write at
// the end (creating the file when missing); 1030 "w".  Close-on-exec.  Null on
// failure with the error in *osError (EINVAL for an unknown mode).
FILE *fileOsOpen(const char *name, uint32_t mode, int *osError);
// printf to the stream; the count written or -1.  SIGPIPE is handled as for
// fileWrite.  Formats are the system's own texts (checked by the compiler).
int fileOsPrintf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Writes the bytes to the stream as they are: 0, or -1 when not all went.
int fileOsWrite(FILE *stream, const char *text, size_t length);
// 0, or -1 when the flush failed.
int fileOsFlush(FILE *stream);
// 0, or -1 when the close failed (the stream is released in both cases).
int fileOsClose(FILE *stream);
// A stream that replaces a whole file only once the new text is whole, as
// fileOpenReplacing does for file objects: *pending receives what
// fileOsCloseReplacing needs to put the new file in place (null when the
// name is written where it is: a link, a FIFO, a device, another owner's
// file, no room beside it).  Null on failure with the error in *osError.
struct OsReplacement;
FILE *fileOsOpenReplacing(const char *name, OsReplacement **pending, int *osError);
// Closes such a stream: flushes, syncs and closes the new file and renames
// it over the old one; any step failing removes the new file, leaves the
// old one as it was and gives -1 (errno set).  Releases `pending`; with a
// null `pending` it is fileOsClose.
int fileOsCloseReplacing(FILE *stream, OsReplacement *pending);

// ---------------------------------------------------------------------------
// File-name services

// Expands `name` (above) into out, at most size - 1 bytes and a NUL; *length
// (when not null) gets the length written.  kFileOk, kFileTooLong (out holds
// the part that fits), kFileUndefinedVariable, kFileBadName, kFileBadArgument.
int osExpandName(std::string_view name, char *out, size_t size, size_t *length);

// The parts of a name; views into the text that was split.
struct FileNameParts {
  std::string_view directory;  // with its trailing '/'
  std::string_view base;
  std::string_view extension;  // without the '.'
  bool hasExtension = false;   // a '.' separates base and extension
};
// Splits a name (above).  kFileBadName for an empty name or a NUL inside.
int osSplitFileName(std::string_view name, FileNameParts *parts);
// Builds directory + base + ("." + extension when hasExtension, or when the
// extension is not empty) into out, at most size - 1 bytes and a NUL.
// kFileTooLong when it does not fit (out is then empty), kFileBadName when
// base is empty and directory is empty too.
int osBuildFileName(const FileNameParts &parts, char *out, size_t size, size_t *length);

// Copies the value of the environment variable into out (at most size - 1
// bytes and a NUL); *length (when not null) gets its length.  kFileOk,
// kFileUndefinedVariable (unset; out empty), kFileTooLong (out empty: a cut
// value would name something else), kFileBadArgument.
int osGetEnv(const char *name, char *out, size_t size, size_t *length);

}  // namespace zfile

#endif
