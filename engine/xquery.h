// The XQuery the engine runs for XMLQUERY and XMLTABLE: an XPath 1.0 subset
// of XQuery, evaluated through libxml2.
//
// What it takes:
//   - a prolog of declarations, each ended by ";": version, base-uri (read
//     back by static-base-uri()), ordering, node, boundary-space,
//     construction, copy-namespaces, default order and namespace (a prefix
//     for the XPath expressions);
//   - a body that is a sequence of items separated by commas, each one of:
//       an XPath 1.0 expression over the context item,
//       a parenthesised sequence "(a, b, ...)" (empty: "()"),
//       "for $v in <items> return <item>", the variable bound in the XPath
//       expressions of its return,
//       a direct element constructor without enclosed expressions, which
//       stands for the element it writes.
// The context item, when given, is XML text (the result of XMLQUERY as its
// PASSING clause hands it over): a document, or text that is none, which
// is then a text item.  Anything else answers ZDL-19114 naming the part it
// cannot read; an XPath error ZDL-19112; XML that does not parse ZDL-31011.
// No document is ever read from outside: there is no doc() or collection().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

// The items of the result, each serialized (nodes as XML, atomic values
// as their text), in order.  `context` null: no context item.
int evaluateXQuery(std::string_view query, const std::string* context, std::vector<std::string>& items, Diag& d);

// The result as one text: the items one after another, a blank between
// two atomic values.
int evaluateXQueryText(std::string_view query, const std::string* context, std::string& out, bool& empty, Diag& d);

}  // namespace zeng
