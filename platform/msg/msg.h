// Message files: the texts of numbered messages, one file per facility and
// language, looked up by number.
//
// This service owns:
//  - the compiled message file (.msb) and its loader: msgOpen finds and
//    reads a facility's file whole, checks every byte of its header and index
//    against the file's size, and refuses a corrupt or truncated file before
//    any text is handed out; msgText / msgGet return the text of a number;
//  - the check of a text's printf conversions against the arguments its
//    callers pass (a signature), shared by the message compiler (msgc, run
//    at build time) and by callers that want to check a text again before
//    formatting with it.
//
// A MessageHandle is plain data owned by its caller; nothing here keeps
// global state or throws.  Texts returned by msgText stay valid until the
// handle is closed or reopened.
//
// ---------------------------------------------------------------------------
// Where files are found.  The file of facility "QU2" in language "us" is
// "qu2us.msb" (facility in lower case, then the language code).  msgOpen
// looks in these directories, in order, and takes the first file that exists:
//   1. QUILLET_MESG_PATH, when it is set and not empty: a colon-separated
//      list of directories, and only these (a test or a packager uses it to
//      say exactly where the files are);
//   2. otherwise $ZENDAL_HOME/<product>/mesg when ZENDAL_HOME is set, with
//      the product word in lower case ("quillet");
//   3. then the build tree's message directory and the install directory
//      compiled into the library.
//
// ---------------------------------------------------------------------------
// Compiled file layout (all integers little-endian u32):
//   0   magic "ZMSB"
//   4   format version (1)
//   8   file size in bytes (the whole file)
//   12  entry count n
//   16  facility name, 4 bytes, NUL-padded ("QU2")
//   20  language code, 4 bytes, NUL-padded ("us")
//   24  checksum: FNV-1a (32 bit) of the whole file, these 4 bytes read as 0
//   28  reserved, 0
//   32  n index entries {number, text offset, text length}, numbers strictly
//       ascending
//   then the texts in index order, each followed by a NUL, back to back up
//   to the end of the file; a text holds no NUL itself.
//
// ---------------------------------------------------------------------------
// Signatures.  A caller's argument list is written as one letter per
// argument:
//   d  int (any conversion of d i u x X o c, and a '*' width or precision)
//   l  long (ld li lu lx lX lo)
//   q  long long (lld ... llo)
//   z  size_t (zd zu zx ...)
//   f  double (f F e E g G a A)
//   s  a NUL-terminated text (s)
// A text fits a signature when its conversions, in order, take a prefix of
// the signature with exactly those types (so a text may leave trailing
// arguments unused, never use more).  "%%" is a literal percent.  Refused
// always: %n, %p, positional arguments ("%1$s"), wide or unknown conversions
// and length modifiers, and a '%' at the end of the text.
#ifndef ZPLAT_MSG_MSG_H
#define ZPLAT_MSG_MSG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zmsg {

enum class Status : int {
  ok = 0,
  notFound = 1,     // no file in any directory searched
  corrupt = 2,      // the file is not a valid message file (or is truncated)
  ioError = 3,      // the file exists but could not be read
  badArgument = 4,  // empty or malformed product, facility or language
  notOpen = 5,      // the handle holds no open file
};

// The handle area of an opened facility.  `status` is the status word of the
// last open.
struct MessageHandle {
  Status status = Status::notOpen;
  std::string path;            // the file that was opened (or last tried)
  std::string facility;        // as recorded in the file ("QU2")
  std::string language;        // as recorded in the file ("us")
  std::vector<char> image;     // the whole file
  std::uint32_t count = 0;     // index entries
  void *cache = nullptr;       // bound by msgCacheBind; not used
};

inline constexpr std::size_t kMaxFileSize = 16u << 20;  // 16 MiB
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kEntrySize = 12;
inline constexpr std::uint32_t kFormatVersion = 1;

// "qu2us.msb" for ("QU2", "us").  Empty when either is empty, longer than 3
// bytes, or holds a character other than a letter or a digit.
std::string msgFileName(std::string_view facility, std::string_view language);

// The directories msgOpen searches for the product, in order (see above).
std::vector<std::string> msgSearchDirectories(std::string_view product);

// Opens the facility's file for the language.  The handle is closed first;
// on failure it stays closed, with `status` and `path` telling why and where.
Status msgOpen(MessageHandle &h, std::string_view product, std::string_view facility,
               std::string_view language);

// The same, searching only the colon-separated directory list given.
Status msgOpenIn(MessageHandle &h, std::string_view directories, std::string_view facility,
                 std::string_view language);

// Opens one named file.
Status msgOpenFile(MessageHandle &h, const std::string &path);

// Takes a file image from memory (copied), validated like a file.
Status msgOpenImage(MessageHandle &h, const void *bytes, std::size_t size);

// The text of a number, or null when the file has none or the handle is not
// open.  NUL-terminated; valid until msgClose or the next open.
const char *msgText(const MessageHandle &h, std::uint32_t number);

// Copies the text of a number into buffer (size bytes, NUL included).
// Returns its length; kMsgMissing when there is no such text (buffer gets the
// empty text); kMsgNoRoom when it does not fit whole (buffer gets the empty
// text: a format cut short could change meaning).
inline constexpr std::ptrdiff_t kMsgMissing = -1;
inline constexpr std::ptrdiff_t kMsgNoRoom = -2;
std::ptrdiff_t msgGet(const MessageHandle &h, std::uint32_t number, char *buffer,
                      std::size_t size);

// Releases the file image; the handle may be opened again.
void msgClose(MessageHandle &h);

// Message caches: the whole file is held in memory, so a cache has nothing to
// do.  msgCacheInit clears the cache area; msgCacheBind records it.
void msgCacheInit(void *cache, std::size_t size, int mode);
void msgCacheBind(MessageHandle &h, void *cache);

// ---------------------------------------------------------------------------
// Conversions and signatures

struct FormatError {
  std::size_t offset = 0;   // byte offset of the offending '%' in the text
  std::string reason;       // a short English explanation
};

// The signature of a text's conversions ("sd" for "%s has %d rows").  False,
// with the error, for a conversion that is always refused.
bool msgFormatSignature(std::string_view text, std::string &signature, FormatError *err);

// True when the text may be used as a format with arguments of the caller
// signature `callerSig` (letters as above; "" or "-" for no arguments).
bool msgFormatFits(std::string_view text, std::string_view callerSig, FormatError *err);

// One message of a file being built.
struct MessageEntry {
  std::uint32_t number;
  std::string text;
};

// The file image of the entries (numbers strictly ascending, no text holding
// a NUL, facility and language of 1 to 3 bytes); empty when they are not so.
std::vector<char> msgBuildImage(std::string_view facility, std::string_view language,
                                const std::vector<MessageEntry> &entries);

// The checksum of a file image as stored at offset 24: FNV-1a (32 bit) over
// the whole image with the checksum field read as zero.  0 for an image
// shorter than the header.
std::uint32_t msgImageChecksum(const void *image, std::size_t size);

}  // namespace zmsg

#endif
