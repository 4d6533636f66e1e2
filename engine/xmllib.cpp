// The engine's road to libxml2, opened on first use; see xmllib.h.
#include "engine/xmllib.h"

#include <dlfcn.h>

#include "engine/codes.h"

#ifndef ZENG_LIBXML2_SONAME
#define ZENG_LIBXML2_SONAME "libxml2.so.2"
#endif

namespace zeng {
namespace {

// The outcome of the one attempt to load: `why` decides whether `lib` may be used.
struct Loaded {
    XmlLibrary lib;
    std::string why;   // empty when the library is there
};

template <typename T>
bool entry(void* handle, const char* name, T& out, std::string& why) {
    // dlsym gives an untyped address; T is the type of the table's field, so the pointer gets the
    // signature that libxml2's headers declare.
    out = reinterpret_cast<T>(dlsym(handle, name));
    if (!out) why = std::string("no ") + name + " in it";
    return out != nullptr;
}

Loaded loadOnce() {
    Loaded l;
    std::string why;
    if (loadXmlLibrary(ZENG_LIBXML2_SONAME, l.lib, why) != 0) {
        l.why = std::string("cannot load ") + ZENG_LIBXML2_SONAME + ": " + why;
        return l;
    }
    // This runs inside the initialisation of the static in xmlLibrary, so no caller sees the table
    // before the parser is set up.
    l.lib.xmlInitParser();
    return l;
}

}  // namespace

int loadXmlLibrary(const char* soname, XmlLibrary& lib, std::string& why) {
    // Local binding: nothing else in the process resolves against it.
    void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* e = dlerror();
        why = e ? e : "not found";
        return 1;
    }
    // Filled aside and copied at the end, so a missing entry leaves the caller's `lib` as it was.
    XmlLibrary out;
// One name is both the symbol looked up and the field filled, so a name added to
// ZENG_XML_FUNCTIONS is loaded without a change here.
#define ZENG_XML_LOAD(name) \
    if (!entry(h, #name, out.name, why)) return 1;
    ZENG_XML_FUNCTIONS(ZENG_XML_LOAD)
#undef ZENG_XML_LOAD
#ifdef xmlFree
    if (!entry(h, "__xmlFree", out.freeSlot, why)) return 1;
#else
    if (!entry(h, "xmlFree", out.freeVariable, why)) return 1;
#endif
#ifdef xmlGenericError
    if (!entry(h, "__xmlGenericError", out.genericErrorSlot, why) ||
        !entry(h, "__xmlGenericErrorContext", out.genericErrorContextSlot, why))
        return 1;
#else
    if (!entry(h, "xmlGenericError", out.genericErrorVariable, why) ||
        !entry(h, "xmlGenericErrorContext", out.genericErrorContextVariable, why))
        return 1;
#endif
    lib = out;
    return 0;
}

const XmlLibrary* xmlLibrary(Diag& d) {
    // Other threads wait while the static is initialised; a failure is kept too, and raised again
    // on later calls without a new attempt.
    static const Loaded loaded = loadOnce();
    if (!loaded.why.empty()) {
        raise(d, code::kXmlProcessing, loaded.why);
        return nullptr;
    }
    return &loaded.lib;
}

void xmlRelease(const XmlLibrary& lib, void* p) {
#ifdef xmlFree
    (*lib.freeSlot())(p);
#else
    (*lib.freeVariable)(p);
#endif
}

xmlGenericErrorFunc xmlGenericHandler(const XmlLibrary& lib) {
#ifdef xmlGenericError
    // The slot is asked anew at each call, since its address can differ from thread to thread.
    return *lib.genericErrorSlot();
#else
    return *lib.genericErrorVariable;
#endif
}

void* xmlGenericHandlerContext(const XmlLibrary& lib) {
#ifdef xmlGenericError
    return *lib.genericErrorContextSlot();
#else
    return *lib.genericErrorContextVariable;
#endif
}

}  // namespace zeng
