// URL services over libcurl: its URL parser for locations and its transfer
// engine for fetches.  Each fetch runs on its own easy handle in the calling
// thread and fills a memory buffer; nothing is global but libcurl's one-time
// loading and initialisation.
//
// libcurl is loaded when the first text that could be a location is parsed,
// not when the program starts: with its TLS, Kerberos and LDAP libraries it
// is a quarter of a report run's resident memory and most of its start-up
// relocations, and most runs never name a URL.
#include "platform/url/url.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace zurl {

// Parses text into locations, composes them back into text and fetches their documents into
// memory. urlParse is the one entry that loads libcurl; code working on an existing Location calls
// curlApi directly, since a Location can only come from a loaded library. urlParse and urlResolve
// both finish in fromHandle, which caches the parts beside the libcurl handle. urlOpen runs the
// whole transfer through collect, then turns the outcome into a code and text kept in the
// UrlContext for urlError, while urlRead only copies from the finished buffer.
struct UrlContext {
  uint64_t sizeLimit = 0;
  long timeLimit = 0;
  std::string error;
  int code = 0;
};

// Owns its libcurl handle, which urlFree releases. The strings are copies made once in fromHandle,
// so pointers from urlPart and urlSchemeText hold until urlFree.
struct Location {
  CURLU *handle = nullptr;
  int scheme = kSchemeNone;
  std::string schemeText;
  std::string parts[4];
};

// position counts the bytes already handed out and never passes document.size().
struct UrlStream {
  std::string document;
  size_t position = 0;
};

namespace {

// The libcurl entry points this file calls, found in the loaded library.
struct CurlApi {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_url) url;
  decltype(&curl_url_dup) urlDup;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_free) free;
  decltype(&curl_easy_init) easyInit;
  // Variadic, so the compiler does not convert arguments: each value must already have the type
  // its option expects, hence the 0L, 1L and curl_off_t in urlOpen.
  CURLcode (*easySetopt)(CURL *, CURLoption, ...);
  decltype(&curl_easy_perform) easyPerform;
  CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...);
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_strerror) easyStrerror;
};

std::once_flag curlLoaded;
CurlApi curlApi{};
bool curlReady = false;

template <typename F>
bool bind(void *library, const char *name, F &slot)
{
  // A missing symbol gives null and a false result, which stops the chain of calls in loadCurl.
  slot = reinterpret_cast<F>(dlsym(library, name));
  return slot != nullptr;
}

// The library of the ABI the code was compiled against, found the way the
// dynamic linker would find it; it is never unloaded.
void loadCurl()
{
  void *lib = nullptr;
  // Names carrying the ABI number are tried first and the plain development name last. RTLD_NOW
  // makes unresolved symbols fail here rather than in the middle of a fetch.
  for (const char *name : {"libcurl.so.4", "libcurl.4.dylib", "libcurl.so"})
    if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
      break;
  // curlReady stays false, and call_once does not run again after a normal return, so a failed
  // load holds for the life of the process.
  if (lib == nullptr)
    return;
  CurlApi &a = curlApi;
  bool found = bind(lib, "curl_global_init", a.globalInit) && bind(lib, "curl_url", a.url) &&
               bind(lib, "curl_url_dup", a.urlDup) && bind(lib, "curl_url_set", a.urlSet) &&
               bind(lib, "curl_url_get", a.urlGet) && bind(lib, "curl_url_cleanup", a.urlCleanup) &&
               bind(lib, "curl_free", a.free) && bind(lib, "curl_easy_init", a.easyInit) &&
               bind(lib, "curl_easy_setopt", a.easySetopt) && bind(lib, "curl_easy_perform", a.easyPerform) &&
               bind(lib, "curl_easy_getinfo", a.easyGetinfo) && bind(lib, "curl_easy_cleanup", a.easyCleanup) &&
               bind(lib, "curl_easy_strerror", a.easyStrerror);
  // The short circuit matters: globalInit may be null unless every lookup succeeded.
  curlReady = found && a.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// The loaded library's entry points, or null when it cannot be loaded.
const CurlApi *curl()
{
  // Threads arriving during the first load wait for it, so they see curlReady and the table
  // complete.
  std::call_once(curlLoaded, loadCurl);
  return curlReady ? &curlApi : nullptr;
}

// An absent part makes urlGet return an error, which becomes "". With flags 0 nothing is
// percent-decoded: a user written a%20b stays a%20b.
std::string part(CURLU *u, CURLUPart which)
{
  char *text = nullptr;
  std::string value;
  if (curlApi.urlGet(u, which, &text, 0) == CURLUE_OK && text != nullptr)
    value = text;
  curlApi.free(text);
  return value;
}

// Compares exactly, so the scheme must already be lower case. A near match such as "ftps" gives
// kSchemeOther.
int schemeCodeOf(const std::string &scheme)
{
  if (scheme == "http")
    return kSchemeHttp;
  if (scheme == "https")
    return kSchemeHttps;
  if (scheme == "ftp")
    return kSchemeFtp;
  if (scheme == "file")
    return kSchemeFile;
  return kSchemeOther;
}

// Takes ownership of the handle in every case: on failure it is released here, so callers must not
// clean it up again.
Location *fromHandle(CURLU *u)
{
  Location *l = new (std::nothrow) Location;
  if (l == nullptr) {
    curlApi.urlCleanup(u);
    return nullptr;
  }
  l->handle = u;
  l->schemeText = part(u, CURLUPART_SCHEME);
  for (char &c : l->schemeText)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  l->scheme = schemeCodeOf(l->schemeText);
  l->parts[0] = part(u, CURLUPART_USER);
  l->parts[1] = part(u, CURLUPART_PASSWORD);
  l->parts[2] = part(u, CURLUPART_HOST);
  l->parts[3] = part(u, CURLUPART_PATH);
  return l;
}

struct Sink {
  std::string *document;
  uint64_t limit;
  bool over = false;
};

// Called by libcurl for each piece of the body. With a limit of 1000 and 900 bytes held, 100 more
// are accepted, but 200 are refused whole. The short return makes libcurl report a write error,
// and the over flag tells urlOpen why.
size_t collect(char *data, size_t size, size_t count, void *user)
{
  Sink *sink = static_cast<Sink *>(user);
  size_t n = size * count;
  if (sink->document->size() + n > sink->limit) {
    sink->over = true;
    return 0;  // ends the transfer
  }
  sink->document->append(data, n);
  return n;
}

// Copies the text, because urlOpen may pass a buffer on its own stack.
void fail(UrlContext *context, int code, const char *text)
{
  context->code = code;
  context->error = text != nullptr ? text : "";
}

}  // namespace

UrlContext *urlStart(uint64_t sizeLimit, long timeLimitSeconds)
{
  UrlContext *c = new (std::nothrow) UrlContext;
  if (c == nullptr)
    return nullptr;
  c->sizeLimit = sizeLimit;
  c->timeLimit = timeLimitSeconds;
  return c;
}

void urlEnd(UrlContext *context) { delete context; }

Location *urlParse(UrlContext *, const char *text)
{
  if (text == nullptr || std::strstr(text, "://") == nullptr)
    return nullptr;  // only scheme://... counts, so no file name is a location
  if (curl() == nullptr) {
    // Read as a file name, it fails to open with the usual message.
    return nullptr;
  }
  CURLU *u = curlApi.url();
  if (u == nullptr)
    return nullptr;
  // The flag lets schemes unknown to libcurl parse, so they become kSchemeOther locations instead
  // of null; urlOpen refuses them later.
  if (curlApi.urlSet(u, CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    curlApi.urlCleanup(u);
    return nullptr;
  }
  return fromHandle(u);
}

void urlFree(Location *location)
{
  if (location == nullptr)
    return;
  curlApi.urlCleanup(location->handle);
  delete location;
}

int urlSchemeCode(const Location *location) { return location != nullptr ? location->scheme : kSchemeNone; }

const char *urlSchemeText(const Location *location)
{
  return location != nullptr ? location->schemeText.c_str() : "";
}

const char *urlPart(const Location *location, int which)
{
  if (location == nullptr || which < 0 || which > 3)
    return "";
  return location->parts[which].c_str();
}

Location *urlResolve(UrlContext *, const Location *base, const char *relative)
{
  if (base == nullptr || relative == nullptr)
    return nullptr;
  CURLU *u = curlApi.urlDup(base->handle);
  if (u == nullptr)
    return nullptr;
  if (curlApi.urlSet(u, CURLUPART_URL, relative, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    curlApi.urlCleanup(u);
    return nullptr;
  }
  return fromHandle(u);
}

size_t urlCompose(const Location *location, bool masked, char *out, size_t size)
{
  if (out == nullptr || size == 0)
    return 0;
  // Emptied before anything can fail, so each later return of 0 leaves a valid empty string.
  out[0] = '\0';
  if (location == nullptr)
    return 0;
  CURLU *u = location->handle;
  CURLU *copy = nullptr;
  // The mask goes on a copy, since the location's own handle must keep the real password for
  // urlOpen.
  if (masked && !location->parts[1].empty()) {
    copy = curlApi.urlDup(u);
    if (copy == nullptr || curlApi.urlSet(copy, CURLUPART_PASSWORD, "****", 0) != CURLUE_OK) {
      curlApi.urlCleanup(copy);
      return 0;
    }
    u = copy;
  }
  char *text = nullptr;
  size_t n = 0;
  if (curlApi.urlGet(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr) {
    n = std::strlen(text);
    // Strictly less, to leave room for the NUL: 20 characters need a size of 21.
    if (n < size)
      std::memcpy(out, text, n + 1);
    else
      n = 0;
  }
  if (!masked && text != nullptr)
    std::memset(text, 0, std::strlen(text));  // it may hold the password
  curlApi.free(text);
  curlApi.urlCleanup(copy);
  return n;
}

UrlStream *urlOpen(UrlContext *context, const Location *location, int *code)
{
  int dummy = 0;
  if (code == nullptr)
    code = &dummy;
  if (context == nullptr || location == nullptr) {
    *code = 1;
    return nullptr;
  }
  // Clears the previous failure, so urlError reports 0 and "" after a successful open.
  fail(context, 0, "");
  if (location->scheme != kSchemeHttp && location->scheme != kSchemeHttps && location->scheme != kSchemeFtp) {
    fail(context, *code = 5, "cannot handle access type");
    return nullptr;
  }
  UrlStream *stream = new (std::nothrow) UrlStream;
  // Either allocation failing leaves easy null, so one branch handles both; deleting a null stream
  // is harmless.
  CURL *easy = stream != nullptr ? curlApi.easyInit() : nullptr;
  if (easy == nullptr) {
    delete stream;
    fail(context, *code = 12, "memory allocation failed");
    return nullptr;
  }
  char errorText[CURL_ERROR_SIZE] = "";
  Sink sink{&stream->document, context->sizeLimit};
  curlApi.easySetopt(easy, CURLOPT_CURLU, location->handle);
  curlApi.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // A 3xx answer therefore arrives as an ordinary response and is turned into 301 below.
  curlApi.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which would be unsuitable in a multithreaded
  // program.
  curlApi.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curlApi.easySetopt(easy, CURLOPT_TIMEOUT, context->timeLimit);
  // Stops early when the server announces too large a size; collect enforces the limit when no
  // size is announced.
  curlApi.easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(context->sizeLimit));
  curlApi.easySetopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curlApi.easySetopt(easy, CURLOPT_WRITEDATA, &sink);
  curlApi.easySetopt(easy, CURLOPT_ERRORBUFFER, errorText);
  CURLcode rc = curlApi.easyPerform(easy);
  long status = 0;
  // Must be read before easyCleanup destroys the handle.
  curlApi.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curlApi.easyCleanup(easy);

  int failure = 0;
  const char *text = nullptr;
  bool ftp = location->scheme == kSchemeFtp;
  // libcurl counts an HTTP error page as a successful transfer, so the status decides: 302 gives
  // 301, 404 gives 304, 503 gives 305. FTP reply codes are left out of this test.
  if (rc == CURLE_OK && !ftp) {
    if (status >= 300 && status < 400)
      failure = 301, text = "redirection not allowed";
    else if (status >= 400 && status < 500)
      failure = 304, text = "client request error (4xx)";
    else if (status >= 500)
      failure = 305, text = "misc server problem (5xx)";
  } else if (rc != CURLE_OK) {
    switch (rc) {
    case CURLE_URL_MALFORMAT:
      failure = 3;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      failure = 5;
      break;
    case CURLE_OUT_OF_MEMORY:
      failure = 12;
      break;
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      // A write error is 21 only when collect refused the data for size.
      failure = sink.over || rc == CURLE_FILESIZE_EXCEEDED ? 21 : 103;
      break;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
      failure = ftp ? 400 : 304;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      failure = ftp ? 401 : 101;
      break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      failure = 103;
      break;
    default:
      failure = ftp ? 402 : 300;
      break;
    }
    // Prefers the detailed message of this transfer over the generic text for the code.
    text = errorText[0] != '\0' ? errorText : curlApi.easyStrerror(rc);
  }
  if (failure != 0) {
    fail(context, *code = failure, text);
    delete stream;
    return nullptr;
  }
  *code = 0;
  return stream;
}

long urlRead(UrlStream *stream, char *buffer, size_t size)
{
  if (stream == nullptr || buffer == nullptr)
    return -1;
  size_t left = stream->document.size() - stream->position;
  // A 10-byte document read with size 4 gives 4, 4, 2 and then 0.
  size_t n = left < size ? left : size;
  std::memcpy(buffer, stream->document.data() + stream->position, n);
  stream->position += n;
  return static_cast<long>(n);
}

int urlClose(UrlStream *stream)
{
  delete stream;
  return 0;
}

// The returned text belongs to the context and is replaced by its next urlOpen.
const char *urlError(const UrlContext *context, int *code)
{
  if (code != nullptr)
    *code = context != nullptr ? context->code : 0;
  return context != nullptr ? context->error.c_str() : "";
}

}  // namespace zurl
