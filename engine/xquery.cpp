// The XQuery subset of XMLQUERY and XMLTABLE; see xquery.h.  The prolog
// and the body's sequence, FLWOR "for" and element constructors are read
// here; every other item is handed to libxml2's XPath 1.0 evaluator.
#include "engine/xquery.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/nesting.h"
#include "engine/xmllib.h"

namespace zeng {
namespace {

// How deep sequences and "for" may nest in one query: the engine's one
// bound on its descents.
constexpr size_t kMaxDepth = kMaxNesting;
// What an error names of the text: at most this many bytes of it.
constexpr size_t kShownBytes = 60;

std::string shown(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.size() <= kShownBytes) return std::string(text);
    // The cut falls before text[n], so n moves back while that byte continues a character. With a
    // two-byte character on bytes 59 and 60, n goes from 60 to 59 and the character is left out
    // whole.
    size_t n = kShownBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;   // whole characters
    return std::string(text.substr(0, n)) + "...";
}

// Refusals of syntax beyond the subset pass through here and share one error code, with the
// refused text as its detail.
int outsideSubset(Diag& d, std::string_view what) { return raise(d, code::kXQueryNotSupported, shown(what)); }

// One item of a sequence: a node (of a document the evaluation keeps) or
// an atomic value with its text.
struct Item {
    // Null marks an atomic value. The node is borrowed from a document in Evaluation::documents,
    // so an Item must not be used after its Evaluation is gone.
    xmlNodePtr node = nullptr;
    std::string text;
    // Set when `value` holds the number, so that a variable bound to this item is still a number
    // in XPath; `text` then holds its printed form.
    bool number = false;
    double value = 0;
};

// Owner of the documents parsed or made during one evaluation. Items point into them, so they are
// freed together at the end; a copy would free them twice.
struct Documents {
    const XmlLibrary& x;
    std::vector<xmlDocPtr> docs;
    explicit Documents(const XmlLibrary& lib) : x(lib) {}
    ~Documents() {
        for (xmlDocPtr d : docs) x.xmlFreeDoc(d);
    }
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;
};

// The state of one query: readProlog fills the declarations, "for" pushes and pops the variables,
// and evaluateXPath hands both to libxml2. It is also the `data` or userData that the callbacks
// get back, so it must outlive their use.
struct Evaluation {
    const XmlLibrary& x;
    Documents documents;
    // The code of the first structured error; it stays 0 when only the generic hook has reported
    // something.
    int xpathErrorCode = 0;
    // Borrowed from `documents`; evaluate sets it before the body is evaluated.
    xmlDocPtr contextDoc = nullptr;
    std::string baseUri;
    std::vector<std::pair<std::string, std::string>> namespaces;
    std::vector<std::pair<std::string, Item>> variables;   // innermost last
    std::string xpathError;
    explicit Evaluation(const XmlLibrary& lib) : x(lib), documents(lib) {}
};

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool nameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // A colon belongs to the name, so a prefixed name is one word; bytes from 0x80 up count too,
    // which keeps UTF-8 names whole.
    return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    return t;
}

// The end of an XQuery comment "(: ... :)" (they nest) starting at i.
size_t commentEnd(std::string_view t, size_t i) {
    // In "(: a (: b :) c :)" depth goes 1, 2, 1, 0, so the inner end does not close the outer
    // comment.
    int depth = 0;
    while (i + 1 < t.size()) {
        if (t[i] == '(' && t[i + 1] == ':') {
            ++depth;
            i += 2;
        } else if (t[i] == ':' && t[i + 1] == ')') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// The end of a string literal starting at i (a doubled quote stands for one).
size_t stringEnd(std::string_view t, size_t i) {
    // For 'it''s' from 0, the quotes at 3 and 4 are taken as a pair, the one at 6 closes, and the
    // result is 7.
    char q = t[i];
    for (++i; i < t.size(); ++i) {
        if (t[i] != q) continue;
        if (i + 1 < t.size() && t[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

// Wants a whole literal with both its quotes, as stringEnd delimits it; the loop stops short of
// the closing quote. 'it''s' gives it's.
std::string stringValue(std::string_view literal) {
    std::string out;
    char q = literal.front();
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        out.push_back(literal[i]);
        if (literal[i] == q && literal[i + 1] == q) ++i;
    }
    return out;
}

// True when a direct element constructor starts at i: "<" and a name.
bool constructorAt(std::string_view t, size_t i) {
    return i + 1 < t.size() && t[i] == '<' && (std::isalpha(static_cast<unsigned char>(t[i + 1])) || t[i + 1] == '_');
}

// The end of the element whose constructor starts at i, npos when it does
// not end.
size_t elementEnd(std::string_view t, size_t i) {
    // Counts the open tags: in "<a><b/></a>" depth goes 1, 1, 0 and the result is 11. Tag names
    // are not compared here; parseDocument finds a mismatch later.
    int depth = 0;
    while (i < t.size()) {
        // Comments, CDATA sections and processing instructions are passed whole, since a "<" or
        // ">" inside them is no tag.
        if (t.compare(i, 4, "<!--") == 0) {
            size_t e = t.find("-->", i + 4);
            if (e == std::string_view::npos) return e;
            i = e + 3;
            continue;
        }
        if (t.compare(i, 9, "<![CDATA[") == 0) {
            size_t e = t.find("]]>", i + 9);
            if (e == std::string_view::npos) return e;
            i = e + 3;
            continue;
        }
        if (t.compare(i, 2, "<?") == 0) {
            size_t e = t.find("?>", i + 2);
            if (e == std::string_view::npos) return e;
            i = e + 2;
            continue;
        }
        if (t[i] != '<') {
            if (depth == 0) return i;
            ++i;
            continue;
        }
        bool closing = i + 1 < t.size() && t[i + 1] == '/';
        size_t j = i + 1;
        while (j < t.size() && t[j] != '>') {
            // A quoted attribute value may hold ">", so the search for the tag's end jumps to the
            // closing quote.
            if (t[j] == '"' || t[j] == '\'') {
                size_t e = t.find(t[j], j + 1);
                if (e == std::string_view::npos) return e;
                j = e;
            }
            ++j;
        }
        if (j >= t.size()) return std::string_view::npos;
        // A tag such as <b/> opens and closes at once and leaves depth alone.
        bool empty = t[j - 1] == '/';
        if (closing) --depth;
        else if (!empty) ++depth;
        i = j + 1;
        if (depth == 0) return i;
    }
    return std::string_view::npos;
}

// True where an operand may stand at i (after the item's start, "(", ","
// or the words return and in): "<" there opens an element constructor,
// anywhere else it compares.
bool operandExpected(std::string_view t, size_t start, size_t i) {
    // Looks back over spaces to what precedes the "<". In "return <b" it opens an element; in "$a
    // <b" it compares.
    size_t k = i;
    while (k > start && space(t[k - 1])) --k;
    if (k == start || t[k - 1] == '(' || t[k - 1] == ',') return true;
    auto endsWith = [&](std::string_view w) {
        // The length test comes first so that the subtraction cannot wrap. The character before
        // must not belong to a name: "$margin <b" ends in "in" but is still a comparison.
        return k - start >= w.size() && t.substr(k - w.size(), w.size()) == w &&
               (k - w.size() == start || !nameChar(t[k - w.size() - 1]));
    };
    return endsWith("return") || endsWith("in");
}

// Splits the text at its commas outside brackets, strings, comments and
// element constructors; false when something is left open.
bool splitItems(std::string_view t, std::vector<std::string_view>& out) {
    // The text 1, (2, 3), "a,b" gives three parts, with their spaces kept. The parts are views
    // into `t` and are valid only as long as its text is.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < t.size();) {
        char c = t[i];
        // Tested before the brackets are counted, because a comment starts with "(" too.
        if (c == '(' && i + 1 < t.size() && t[i + 1] == ':') {
            size_t e = commentEnd(t, i);
            if (e == std::string_view::npos) return false;
            i = e;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t e = stringEnd(t, i);
            if (e == std::string_view::npos) return false;
            i = e;
            continue;
        }
        // A constructor is passed whole, so the comma in <a>1,2</a> does not split and its quotes
        // and brackets do not count.
        if (constructorAt(t, i) && operandExpected(t, start, i)) {
            size_t e = elementEnd(t, i);
            if (e == std::string_view::npos) return false;
            i = e;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket without an opening one fails at once; otherwise a later "(" could
            // balance it, as in ")(".
            if (--depth < 0) return false;
        } else if (c == ',' && depth == 0) {
            out.push_back(t.substr(start, i - start));
            start = i + 1;
            ++i;
            continue;
        }
        ++i;
    }
    if (depth != 0) return false;
    // The last part is pushed even when empty, so "1," gives an empty second part, which
    // evaluateItem refuses.
    out.push_back(t.substr(start));
    return true;
}

// The position just after the bracket that closes the one at i.
size_t closingParen(std::string_view t, size_t i) {
    // evaluateItem compares the result with the text's size to learn whether one pair encloses it
    // all: for "(1) + (2)" it is 3, not 9, so that text is not a bracketed sequence.
    int depth = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '"' || c == '\'') {
            size_t e = stringEnd(t, i);
            if (e == std::string_view::npos) return e;
            i = e;
            continue;
        }
        if (c == '(' && i + 1 < t.size() && t[i + 1] == ':') {
            size_t e = commentEnd(t, i);
            if (e == std::string_view::npos) return e;
            i = e;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return i + 1;
        ++i;
    }
    return std::string_view::npos;
}

// The word at i and after: true when the text there is `word` alone.
bool wordAt(std::string_view t, size_t i, std::string_view word) {
    // Needs i <= t.size(), beyond which compare throws. Names are matched whole: "for" is not
    // found in "format".
    if (t.compare(i, word.size(), word) != 0) return false;
    size_t e = i + word.size();
    return (e == t.size() || !nameChar(t[e])) && (i == 0 || !nameChar(t[i - 1]));
}

// The offset of the top-level word `word` in t from `from`, npos when none.
size_t topLevelWord(std::string_view t, size_t from, std::string_view word) {
    // A word inside brackets is passed over. An unclosed string gives npos too, so callers treat
    // it like a missing word.
    int depth = 0;
    for (size_t i = from; i < t.size();) {
        char c = t[i];
        if (c == '"' || c == '\'') {
            size_t e = stringEnd(t, i);
            if (e == std::string_view::npos) return e;
            i = e;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') --depth;
        else if (depth == 0 && wordAt(t, i, word)) return i;
        ++i;
    }
    return std::string_view::npos;
}

// --- the prolog ---------------------------------------------------------------------

// Reads the declarations before the body; `body` gets what follows them.
int readProlog(std::string_view query, Evaluation& ev, std::string_view& body, Diag& d) {
    // Each round passes one comment or one declaration; the first text that is neither starts the
    // body.
    size_t i = 0;
    for (;;) {
        while (i < query.size() && space(query[i])) ++i;
        if (query.compare(i, 2, "(:") == 0) {
            size_t e = commentEnd(query, i);
            if (e == std::string_view::npos) return outsideSubset(d, query.substr(i));
            i = e;
            continue;
        }
        bool version = wordAt(query, i, "xquery");
        if (!version && !wordAt(query, i, "declare")) break;
        // The declaration runs to its ";" outside string literals.
        size_t end = i;
        while (end < query.size() && query[end] != ';') {
            // stringEnd gives the place after the closing quote, so the loop goes on without a
            // step, and a ";" inside a URI does not end the declaration.
            if (query[end] == '"' || query[end] == '\'') {
                end = stringEnd(query, end);
                if (end == std::string_view::npos) return outsideSubset(d, query.substr(i));
                continue;
            }
            ++end;
        }
        if (end >= query.size()) return outsideSubset(d, query.substr(i));
        std::string_view decl = trim(query.substr(i, end - i));
        i = end + 1;
        // A version declaration is passed over without reading what it says.
        if (version) continue;
        // 7 is the length of "declare"; the 8 and 9 below are those of "base-uri" and "namespace".
        std::string_view rest = trim(decl.substr(7));
        auto literalOf = [&](std::string_view from, std::string& out) {
            from = trim(from);
            if (from.empty() || (from.front() != '"' && from.front() != '\'')) return false;
            size_t e = stringEnd(from, 0);
            // The literal has to fill the rest of the declaration; anything after it makes the
            // declaration refused.
            if (e != from.size()) return false;
            out = stringValue(from);
            return true;
        };
        if (wordAt(rest, 0, "base-uri")) {
            if (!literalOf(rest.substr(8), ev.baseUri)) return outsideSubset(d, decl);
        } else if (wordAt(rest, 0, "namespace")) {
            std::string_view r = trim(rest.substr(9));
            size_t eq = r.find('=');
            if (eq == std::string_view::npos) return outsideSubset(d, decl);
            // For declare namespace p = "urn:x"; the prefix is p and the URI urn:x. The pair is
            // registered with XPath for the items evaluated there.
            std::string prefix(trim(r.substr(0, eq))), uri;
            if (prefix.empty() || !literalOf(r.substr(eq + 1), uri)) return outsideSubset(d, decl);
            ev.namespaces.emplace_back(prefix, uri);
        } else if (wordAt(rest, 0, "ordering") || wordAt(rest, 0, "node") || wordAt(rest, 0, "boundary-space") ||
                   wordAt(rest, 0, "construction") || wordAt(rest, 0, "copy-namespaces") ||
                   (wordAt(rest, 0, "default") && (rest.find("order") != std::string_view::npos ||
                                                   rest.find("namespace") != std::string_view::npos))) {
            // Ordering and node identity do not change what this subset
            // gives: its sequences keep document order.
        } else {
            return outsideSubset(d, decl);
        }
    }
    // `body` is a view into the query, so the query's text has to stay alive while it is
    // evaluated.
    body = query.substr(i);
    return kOk;
}

// --- evaluation ----------------------------------------------------------------------

std::string serialize(const XmlLibrary& x, const Item& item) {
    if (!item.node) return item.text;
    xmlNodePtr n = item.node;
    // An attribute gives its bare value; a dump would write it as name="value".
    if (n->type == XML_ATTRIBUTE_NODE) {
        xmlChar* v = x.xmlNodeGetContent(n);
        std::string out = v ? reinterpret_cast<const char*>(v) : "";
        if (v) xmlRelease(x, v);
        return out;
    }
    xmlBufferPtr buf = x.xmlBufferCreate();
    if (!buf) return {};
    if (n->type == XML_DOCUMENT_NODE) {
        // A document node is written child by child, which leaves out the XML declaration a
        // document dump would start with.
        for (xmlNodePtr k = n->children; k; k = k->next) x.xmlNodeDump(buf, n->doc, k, 0, 0);
    } else {
        x.xmlNodeDump(buf, n->doc, n, 0, 0);
    }
    // The text is copied out before the buffer that holds it is freed.
    std::string out(reinterpret_cast<const char*>(x.xmlBufferContent(buf)), static_cast<size_t>(x.xmlBufferLength(buf)));
    x.xmlBufferFree(buf);
    return out;
}

// Makes a new XPath object for a variable's value. A node set refers to its node without owning
// it, so freeing the object leaves the document whole.
xmlXPathObjectPtr itemObject(const XmlLibrary& x, const Item& item) {
    if (item.node) return x.xmlXPathNewNodeSet(item.node);
    if (item.number) return x.xmlXPathNewFloat(item.value);
    return x.xmlXPathNewString(reinterpret_cast<const xmlChar*>(item.text.c_str()));
}

void recordXPathError(void* data, xmlErrorPtr error) {
    auto* ev = static_cast<Evaluation*>(data);
    // The first error is kept, as later ones may only follow from it. libxml2 ends its messages
    // with a line break, which is cut off.
    if (ev->xpathError.empty() && error && error->message) {
        ev->xpathError = error->message;
        ev->xpathErrorCode = error->code;
        while (!ev->xpathError.empty() && space(ev->xpathError.back())) ev->xpathError.pop_back();
    }
}

// What libxml2 reports outside its structured errors is the evaluation's
// too, never the process's standard error.
void recordGenericError(void* data, const char* format, ...) {
    auto* ev = static_cast<Evaluation*>(data);
    // An error already recorded is kept. The code is not set here, so evaluateXPath has to judge
    // such an error by its message.
    if (!ev || !ev->xpathError.empty() || !format) return;
    // A longer message is cut by vsnprintf, which still ends it with a zero.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ev->xpathError = text;
    while (!ev->xpathError.empty() && space(ev->xpathError.back())) ev->xpathError.pop_back();
}

// The errors of an expression XPath 1.0 cannot read: a function or a
// prefix it does not know, or a syntax of its own.
bool outsideXPath(int code) {
    return code == XML_XPATH_UNKNOWN_FUNC_ERROR || code == XML_XPATH_UNDEF_PREFIX_ERROR ||
           code == XML_XPATH_EXPR_ERROR || code == XML_XPATH_UNFINISHED_LITERAL_ERROR ||
           code == XML_XPATH_START_LITERAL_ERROR || code == XML_XPATH_VARIABLE_REF_ERROR ||
           code == XML_XPATH_INVALID_PREDICATE_ERROR || code == XML_XPATH_UNCLOSED_ERROR ||
           code == XML_XPATH_INVALID_CHAR_ERROR;
}

// libxml2's generic error hook, pointed at the evaluation while it runs.
class GenericErrors {
public:
    // The initialisers save the handler and context in force before the body replaces them; the
    // other way round, the destructor would restore the evaluation's own.
    explicit GenericErrors(Evaluation& ev)
        : x_(ev.x), context_(xmlGenericHandlerContext(ev.x)), handler_(xmlGenericHandler(ev.x)) {
        x_.xmlSetGenericErrorFunc(&ev, recordGenericError);
    }
    // Runs on whichever path evaluate returns, so libxml2 is not left with a pointer to an
    // Evaluation that is gone.
    ~GenericErrors() { x_.xmlSetGenericErrorFunc(context_, handler_); }
    GenericErrors(const GenericErrors&) = delete;
    GenericErrors& operator=(const GenericErrors&) = delete;

private:
    const XmlLibrary& x_;
    void* context_;
    xmlGenericErrorFunc handler_;
};

// Called by libxml2 while an expression runs; evaluateXPath put the Evaluation in userData. The
// pushed string is the function's result, empty when no base URI was declared.
void staticBaseUri(xmlXPathParserContextPtr ctxt, int nargs) {
    auto* ev = static_cast<Evaluation*>(ctxt->context->userData);
    if (nargs != 0) {
        ev->x.xmlXPathErr(ctxt, XPATH_INVALID_ARITY);
        return;
    }
    ev->x.valuePush(ctxt, ev->x.xmlXPathNewString(reinterpret_cast<const xmlChar*>(ev->baseUri.c_str())));
}

// Evaluates one expression in an XPath context of its own and appends the result to `out`: a node
// set adds an item per node, other results add one.
int evaluateXPath(std::string_view text, Evaluation& ev, std::vector<Item>& out, Diag& d) {
    const XmlLibrary& x = ev.x;
    std::string expr(trim(text));
    if (expr.empty()) return outsideSubset(d, text);
    std::unique_ptr<xmlXPathContext, decltype(x.xmlXPathFreeContext)> ctx(x.xmlXPathNewContext(ev.contextDoc),
                                                                          x.xmlXPathFreeContext);
    if (!ctx) return raise(d, code::kOutOfMemory);
    // The context node is the document itself, so the paths a/b and /a/b find the same nodes.
    ctx->node = reinterpret_cast<xmlNodePtr>(ev.contextDoc);
    ctx->userData = &ev;
    ctx->error = recordXPathError;
    x.xmlXPathRegisterFunc(ctx.get(), reinterpret_cast<const xmlChar*>("static-base-uri"), staticBaseUri);
    for (const auto& ns : ev.namespaces)
        x.xmlXPathRegisterNs(ctx.get(), reinterpret_cast<const xmlChar*>(ns.first.c_str()),
                           reinterpret_cast<const xmlChar*>(ns.second.c_str()));
    // Registered from the outermost to the innermost; a later value replaces an earlier one of the
    // same name, so an inner "for" hides an outer variable. The context owns the objects made
    // here.
    for (const auto& v : ev.variables)
        x.xmlXPathRegisterVariable(ctx.get(), reinterpret_cast<const xmlChar*>(v.first.c_str()), itemObject(x, v.second));
    // Cleared so that what an earlier expression left does not stand in for this one's error.
    ev.xpathError.clear();
    ev.xpathErrorCode = 0;
    xmlXPathCompExprPtr compiled = x.xmlXPathCtxtCompile(ctx.get(), reinterpret_cast<const xmlChar*>(expr.c_str()));
    if (!compiled) return outsideSubset(d, expr);
    xmlXPathObjectPtr result = x.xmlXPathCompiledEval(compiled, ctx.get());
    // Freed before the result is looked at, so none of the returns below has to do it.
    x.xmlXPathFreeCompExpr(compiled);
    if (!result) {
        // A missing function may be reported through the message alone, so the text is searched as
        // well as the code; it counts as outside the subset, not as a failed evaluation.
        bool unknownFunction = ev.xpathError.find("function") != std::string::npos &&
                               (ev.xpathError.find("not found") != std::string::npos ||
                                ev.xpathError.find("undefined prefix") != std::string::npos);
        if (outsideXPath(ev.xpathErrorCode) || unknownFunction)
            return outsideSubset(d, expr);
        std::string why = ev.xpathError.empty() ? shown(expr) : ev.xpathError + ": " + shown(expr);
        return raise(d, code::kXQueryFailed, why);
    }
    switch (result->type) {
    case XPATH_NODESET:
        // An empty set may have no nodesetval and adds no items. The nodes belong to their
        // documents, so they outlive the result freed below.
        if (result->nodesetval)
            for (int k = 0; k < result->nodesetval->nodeNr; ++k) {
                Item it;
                it.node = result->nodesetval->nodeTab[k];
                out.push_back(std::move(it));
            }
        break;
    case XPATH_BOOLEAN: {
        Item it;
        it.text = result->boolval ? "true" : "false";
        out.push_back(std::move(it));
        break;
    }
    case XPATH_NUMBER: {
        Item it;
        it.number = true;
        // Both forms are kept: for 1 + 1 the value 2 serves later arithmetic on a variable and the
        // text "2" the output.
        it.value = result->floatval;
        xmlChar* s = x.xmlXPathCastNumberToString(result->floatval);
        it.text = s ? reinterpret_cast<const char*>(s) : "";
        if (s) xmlRelease(x, s);
        out.push_back(std::move(it));
        break;
    }
    case XPATH_STRING: {
        Item it;
        it.text = result->stringval ? reinterpret_cast<const char*>(result->stringval) : "";
        out.push_back(std::move(it));
        break;
    }
    default:
        // This return leaves the function before the common release below, so it frees the result
        // itself.
        x.xmlXPathFreeObject(result);
        return outsideSubset(d, expr);
    }
    x.xmlXPathFreeObject(result);
    return kOk;
}

// An XML text as a document the evaluation keeps; null after the error.
xmlDocPtr parseDocument(const std::string& text, Evaluation& ev, Diag& d) {
    // No network, no entity or DTD loading: the text is all there is.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = ev.x.xmlReadMemory(text.data(), static_cast<int>(text.size()),
                                       ev.baseUri.empty() ? nullptr : ev.baseUri.c_str(), "UTF-8", options);
    if (!doc) {
        const xmlError* e = ev.x.xmlGetLastError();
        std::string why = e && e->message ? e->message : "not well-formed";
        while (!why.empty() && space(why.back())) why.pop_back();
        raise(d, code::kXmlParseFailed, why);
        return nullptr;
    }
    // From here the evaluation owns the document; callers must not free it.
    ev.documents.docs.push_back(doc);
    return doc;
}

// Declared ahead because sequences and items evaluate each other: a bracket or a "for" leads back
// to a sequence.
int evaluateSequence(std::string_view text, Evaluation& ev, std::vector<Item>& out, size_t depth, Diag& d);

// Tells the kind of one item by how it starts and appends its results to `out`. XPath comes last,
// as it takes whatever the tests before it have not claimed.
int evaluateItem(std::string_view text, Evaluation& ev, std::vector<Item>& out, size_t depth, Diag& d) {
    std::string_view t = trim(text);
    // Brackets and "for" pass depth + 1 down, so deep nesting ends in this error before it can
    // exhaust the stack.
    if (depth > kMaxDepth) return raise(d, code::kNestedTooDeeply, nestingDetail());
    if (t.empty()) return outsideSubset(d, text);
    // ( sequence )
    if (t.front() == '(' && !(t.size() > 1 && t[1] == ':') && closingParen(t, 0) == t.size())
        return evaluateSequence(t.substr(1, t.size() - 2), ev, out, depth + 1, d);
    // for $v in items return item
    if (wordAt(t, 0, "for")) {
        std::string_view r = trim(t.substr(3));
        if (r.empty() || r.front() != '$') return outsideSubset(d, t);
        size_t e = 1;
        while (e < r.size() && nameChar(r[e])) ++e;
        // The "$" is left out, as XPath registers variables by their bare names.
        std::string name(r.substr(1, e - 1));
        std::string_view afterName = trim(r.substr(e));
        if (name.empty() || !wordAt(afterName, 0, "in")) return outsideSubset(d, t);
        std::string_view rest = afterName.substr(2);
        // The first "return" outside brackets belongs to this "for"; a "for" nested in the body
        // keeps its own, which stands later.
        size_t ret = topLevelWord(rest, 0, "return");
        if (ret == std::string_view::npos) return outsideSubset(d, t);
        // For "for $x in (1, 2) return $x * 10" the source is "(1, 2)", the body "$x * 10", and
        // the items are 10 and 20. 6 is the length of "return".
        std::string_view source = rest.substr(0, ret), body = rest.substr(ret + 6);
        if (topLevelWord(source, 0, "where") != std::string_view::npos ||
            topLevelWord(source, 0, "order") != std::string_view::npos ||
            topLevelWord(source, 0, "let") != std::string_view::npos)
            return outsideSubset(d, t);
        // The source is evaluated in full before the variable is bound, so the same name inside it
        // still means an outer variable.
        std::vector<Item> items;
        if (evaluateSequence(source, ev, items, depth + 1, d) != kOk) return kError;
        for (const Item& it : items) {
            ev.variables.emplace_back(name, it);
            int rc = evaluateSequence(body, ev, out, depth + 1, d);
            // Popped before rc is tested, so the variables are as they were on failure too.
            ev.variables.pop_back();
            if (rc != kOk) return kError;
        }
        return kOk;
    }
    if (wordAt(t, 0, "let") || wordAt(t, 0, "if") || wordAt(t, 0, "some") || wordAt(t, 0, "every") ||
        wordAt(t, 0, "typeswitch") || wordAt(t, 0, "element") || wordAt(t, 0, "attribute") ||
        wordAt(t, 0, "document") || wordAt(t, 0, "text") || t.front() == '{')
        return outsideSubset(d, t);
    // <element>...</element>
    if (constructorAt(t, 0)) {
        // The element must be the whole item: <a/>/b is refused.
        if (elementEnd(t, 0) != t.size()) return outsideSubset(d, t);
        // In XQuery braces enclose expressions to evaluate, while the XML parser would take them
        // as plain text; so they are refused and not copied into the result.
        if (t.find('{') != std::string_view::npos) return outsideSubset(d, t);
        xmlDocPtr doc = parseDocument(std::string(t), ev, d);
        if (!doc) return kError;
        Item it;
        // The item is the element, not the document made to hold it.
        it.node = ev.x.xmlDocGetRootElement(doc);
        out.push_back(std::move(it));
        return kOk;
    }
    return evaluateXPath(t, ev, out, d);
}

// Splits the text at its top-level commas and appends the parts' items to `out` in order. In "for
// $x in (1, 2) return $x, 5" the comma ends the "for", so 5 comes once. After a failure `out` may
// hold the earlier parts' items.
int evaluateSequence(std::string_view text, Evaluation& ev, std::vector<Item>& out, size_t depth, Diag& d) {
    if (depth > kMaxDepth) return raise(d, code::kNestedTooDeeply, nestingDetail());
    // This is how "()" gives no items: evaluateItem strips the brackets and passes on empty text.
    if (trim(text).empty()) return kOk;   // the empty sequence
    std::vector<std::string_view> parts;
    if (!splitItems(text, parts)) return outsideSubset(d, text);
    for (std::string_view p : parts)
        if (evaluateItem(p, ev, out, depth, d) != kOk) return kError;
    return kOk;
}

int evaluate(std::string_view query, const std::string* context, Evaluation& ev, std::vector<Item>& out, Diag& d) {
    // Installed first, so that it also catches what libxml2 reports while the context is parsed.
    GenericErrors errors(ev);
    std::string_view body;
    // The prolog comes before the context, because parseDocument gives the declared base URI to
    // the document.
    if (readProlog(query, ev, body, d) != kOk) return kError;
    if (context) {
        std::string_view c = trim(*context);
        // A context starting with "<" must parse as XML or the query fails; it is not taken as
        // plain text instead.
        if (!c.empty() && c.front() == '<') {
            ev.contextDoc = parseDocument(*context, ev, d);
            if (!ev.contextDoc) return kError;
        } else {
            // Text that is no XML: the context is a text node of its own.
            xmlDocPtr doc = ev.x.xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
            if (!doc) return raise(d, code::kOutOfMemory);
            ev.documents.docs.push_back(doc);
            xmlNodePtr textNode = ev.x.xmlNewDocText(doc, reinterpret_cast<const xmlChar*>(context->c_str()));
            // Once attached, the text node is freed with its document. With the context 42,
            // number(.) + 1 gives 43.
            if (textNode) ev.x.xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), textNode);
            ev.contextDoc = doc;
        }
    } else {
        // Without a context an empty document stands in: expressions such as 1 + 1 work, and paths
        // find nothing.
        xmlDocPtr doc = ev.x.xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (!doc) return raise(d, code::kOutOfMemory);
        ev.documents.docs.push_back(doc);
        ev.contextDoc = doc;
    }
    // A query without a body is refused here, since evaluateSequence would take it for the empty
    // sequence.
    if (trim(body).empty()) return outsideSubset(d, query);
    return evaluateSequence(body, ev, out, 0, d);
}

}  // namespace

int evaluateXQuery(std::string_view query, const std::string* context, std::vector<std::string>& items, Diag& d) {
    const XmlLibrary* x = xmlLibrary(d);
    if (!x) return kError;
    Evaluation ev(*x);
    std::vector<Item> out;
    // `out` points into documents that `ev` owns, so the items are turned into text before the
    // function returns.
    if (evaluate(query, context, ev, out, d) != kOk) return kError;
    // The caller's list is replaced only after success; on an error it is left as it was.
    items.clear();
    for (const Item& it : out) items.push_back(serialize(*x, it));
    return kOk;
}

int evaluateXQueryText(std::string_view query, const std::string* context, std::string& text, bool& empty, Diag& d) {
    const XmlLibrary* x = xmlLibrary(d);
    if (!x) return kError;
    Evaluation ev(*x);
    std::vector<Item> out;
    if (evaluate(query, context, ev, out, d) != kOk) return kError;
    text.clear();
    // Tells an empty sequence from a result whose text is empty, such as the one item ''.
    empty = out.empty();
    bool lastAtomic = false;
    for (const Item& it : out) {
        bool atomic = it.node == nullptr;
        // A space goes only between two neighbouring atomic values: (1, 2, <a/>, 3) gives 1
        // 2<a/>3.
        if (atomic && lastAtomic) text.push_back(' ');
        text += serialize(*x, it);
        lastAtomic = atomic;
    }
    return kOk;
}

}  // namespace zeng
