// libxml2, reached on first use.  The engine's XML functions (the XMLTYPE
// check and layout, XMLQUERY, XMLTABLE) call it only through the table
// here, which is filled once a process by opening the library by its
// soname: a run that uses no XML never maps libxml2 nor what it brings in
// (ICU's data, zlib, lzma), which is most of what a start-up would load.
// The headers give the types; the table's entries keep libxml2's names.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <string>

#include "engine/diag.h"

namespace zeng {

// Every libxml2 function the engine calls.
#define ZENG_XML_FUNCTIONS(X)                                                                                   \
    X(xmlInitParser) X(xmlReadMemory) X(xmlFreeDoc) X(xmlGetLastError) X(xmlResetLastError)                    \
    X(xmlSetGenericErrorFunc) X(xmlDocDumpFormatMemory) X(xmlNodeGetContent) X(xmlNodeDump)                    \
    X(xmlBufferCreate) X(xmlBufferContent) X(xmlBufferLength) X(xmlBufferFree) X(xmlNewDoc) X(xmlNewDocText)   \
    X(xmlAddChild) X(xmlDocGetRootElement) X(xmlXPathNewContext) X(xmlXPathFreeContext)                        \
    X(xmlXPathRegisterFunc) X(xmlXPathRegisterNs) X(xmlXPathRegisterVariable) X(xmlXPathCtxtCompile)           \
    X(xmlXPathCompiledEval) X(xmlXPathFreeCompExpr) X(xmlXPathFreeObject) X(xmlXPathNewNodeSet)                \
    X(xmlXPathNewFloat) X(xmlXPathNewString) X(xmlXPathCastNumberToString) X(xmlXPathErr) X(valuePush)

struct XmlLibrary {
#define ZENG_XML_ENTRY(name) decltype(&::name) name = nullptr;
    ZENG_XML_FUNCTIONS(ZENG_XML_ENTRY)
#undef ZENG_XML_ENTRY
    // The library's free hook and its generic error handler are globals
    // of its own; where its headers make them per thread they are reached
    // through a function, else they are plain variables.
#ifdef xmlFree
    xmlFreeFunc* (*freeSlot)() = nullptr;
#else
    xmlFreeFunc* freeVariable = nullptr;
#endif
#ifdef xmlGenericError
    xmlGenericErrorFunc* (*genericErrorSlot)() = nullptr;
    void** (*genericErrorContextSlot)() = nullptr;
#else
    xmlGenericErrorFunc* genericErrorVariable = nullptr;
    void** genericErrorContextVariable = nullptr;
#endif
};

// The process's table, loaded and libxml2 initialised on the first call
// (safely when threads race to it); null after raising ZDL-19202 with why
// the library cannot be loaded.  Every later call answers the same.
const XmlLibrary* xmlLibrary(Diag& d);

// Opens `soname` and fills `lib` from it: 0, or 1 with the loader's
// complaint in `why` (a library that lacks an entry counts as missing).
// The library stays loaded for the rest of the process.
int loadXmlLibrary(const char* soname, XmlLibrary& lib, std::string& why);

// Frees what libxml2 allocated and handed over (a dumped document, a
// string), through the library's own free hook.
void xmlRelease(const XmlLibrary& lib, void* p);

// The generic error handler in force and its context (this thread's, where
// the library keeps one per thread).
xmlGenericErrorFunc xmlGenericHandler(const XmlLibrary& lib);
void* xmlGenericHandlerContext(const XmlLibrary& lib);

}  // namespace zeng
