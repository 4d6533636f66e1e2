// URL services of the client library: locations parsed into their parts,
// relative locations resolved against a base, locations composed back into
// text (with the password masked for anything shown or kept), and documents
// fetched from http, https and ftp locations.
//
// Scheme codes
//   0 the text does not parse as a location
//   2 file             (a file location: never fetched)
//   3 http, 4 https, 5 ftp   the network schemes
//   1 any other scheme (not fetched)
// A plain file name, "a:b.sql" included, does not parse.
//
// Fetching
//   A document is fetched whole when it is opened: at most the context's size
//   limit (bytes) within its time limit (seconds), with no redirection
//   followed and only the network schemes allowed.  urlRead then hands it out
//   in pieces.  A failed open gives one of these codes:
//     3 failed to parse URL      5 cannot handle access type
//     12 memory allocation failed   21 buffer overflow (over the size limit)
//     101 failed to open TCP connection   103 failed to read TCP connection
//     (also the time limit)   301 redirection not allowed   304 client
//     request error (4xx)   305 misc server problem (5xx)   400 FTP login
//     failed   401 FTP server unavailable   402 FTP general protocol failure
//   and an error text that never holds the location's password.
#ifndef ZPLAT_URL_URL_H
#define ZPLAT_URL_URL_H

#include <cstddef>
#include <cstdint>

namespace zurl {

enum SchemeCode : int {
  kSchemeNone = 0,
  kSchemeOther = 1,
  kSchemeFile = 2,
  kSchemeHttp = 3,
  kSchemeHttps = 4,
  kSchemeFtp = 5,
};

struct UrlContext;
struct Location;
struct UrlStream;

// A context with the fetch limits; null only when memory runs out.  libcurl
// itself is loaded when a text with "://" is first parsed; when it cannot be
// loaded, no text parses as a location.
UrlContext *urlStart(uint64_t sizeLimit, long timeLimitSeconds);
void urlEnd(UrlContext *context);

// Parses the text; null when it does not parse (no scheme, or not a
// location).  The location is the caller's until urlFree.
Location *urlParse(UrlContext *context, const char *text);
void urlFree(Location *location);
int urlSchemeCode(const Location *location);
// The scheme as written (lower case), or "".
const char *urlSchemeText(const Location *location);
// The four text parts a message could hold: 0 user, 1 password, 2 host,
// 3 path; "" when absent.
const char *urlPart(const Location *location, int which);
// The location of `relative` (a location or a relative reference) taken
// against `base`; null when it does not resolve.
Location *urlResolve(UrlContext *context, const Location *base, const char *relative);
// Composes the location into out (at most size - 1 bytes and a NUL); with
// `masked` a password shows as "****".  The length, or 0 when it does not
// fit (out then empty).
size_t urlCompose(const Location *location, bool masked, char *out, size_t size);

// Fetches the location's document (above).  Null with *code set on failure;
// the error text is then urlError's.
UrlStream *urlOpen(UrlContext *context, const Location *location, int *code);
// Copies the next piece (at most size bytes): the count, 0 at the end.
long urlRead(UrlStream *stream, char *buffer, size_t size);
// 0, and the stream is released.
int urlClose(UrlStream *stream);
// The text of the last failed open of the context ("" when none).
const char *urlError(const UrlContext *context, int *code);

}  // namespace zurl

#endif
