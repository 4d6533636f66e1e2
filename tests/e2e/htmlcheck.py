#!/usr/bin/env python3
"""Checks that every HTML document in the expected texts of the e2e cases is
well formed.

An expected section (stdout, stderr or a file) that holds "<html>" is parsed
with Python's html.parser: every element but the void ones (br, meta, ...)
must be closed by its own end tag, in order; a void element has no end tag;
a p element may be left to end where HTML ends it (at the next block-level
start tag or at its parent's end); one html element holds one head and then
one body, and nothing but blank text stands outside html.  Since the runner
compares the program's output with these texts exactly, a golden that passes
here is an output that passes.

    htmlcheck.py CASE_DIR     checks every *.test in the directory
    htmlcheck.py --text FILE  checks one document (for a look at real output)
"""
import html.parser
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the case parser of the runner)

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Start tags that end an open p element.
CLOSES_P = {"address", "article", "aside", "blockquote", "center", "div", "dl", "fieldset", "footer", "form",
            "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "ol", "p", "pre", "section", "table", "ul"}


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.errors = []
        self.seen = []

    def where(self):
        line, column = self.getpos()
        return "line %d, column %d" % (line, column + 1)

    def handle_starttag(self, tag, attrs):
        if tag in CLOSES_P and self.stack and self.stack[-1] == "p":
            self.stack.pop()
        if not self.stack and tag != "html":
            self.errors.append("%s: <%s> outside the html element" % (self.where(), tag))
        if tag == "html" and "html" in self.seen:
            self.errors.append("%s: a second html element" % self.where())
        if tag in ("head", "body"):
            if self.stack != ["html"]:
                self.errors.append("%s: <%s> not directly inside html" % (self.where(), tag))
            if tag in self.seen:
                self.errors.append("%s: a second %s element" % (self.where(), tag))
            if tag == "head" and "body" in self.seen:
                self.errors.append("%s: head after body" % self.where())
        self.seen.append(tag)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID and self.stack and self.stack[-1] == tag:
            self.stack.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            self.errors.append("%s: end tag </%s> of a void element" % (self.where(), tag))
            return
        if tag != "p" and self.stack and self.stack[-1] == "p":
            self.stack.pop()  # the parent's end ends the p
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("%s: </%s> while %s is open" % (self.where(), tag,
                                                                "<%s>" % self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()

    def handle_data(self, data):
        if not self.stack and data.strip():
            self.errors.append("%s: text %r outside the html element" % (self.where(), data.strip()[:30]))

    def finish(self):
        self.close()
        if self.stack:
            self.errors.append("end of document: still open: %s" % ", ".join(self.stack))
        return self.errors


def check_text(text):
    checker = Checker()
    checker.feed(text)
    return checker.finish()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--text":
        with open(sys.argv[2], encoding="utf-8", errors="replace") as fh:
            errors = check_text(fh.read())
        for e in errors:
            print(e)
        return 1 if errors else 0
    case_dir = sys.argv[1]
    failures = 0
    documents = 0
    for name in sorted(os.listdir(case_dir)):
        if not name.endswith(".test"):
            continue
        path = os.path.join(case_dir, name)
        headers, sections, files = run.parse_case(path)
        texts = [("=== " + k, v) for k, v in sections.items()] + [("=== file " + k, v) for k, v in files.items()]
        for label, text in texts:
            if "<html>" not in text:
                continue
            documents += 1
            for e in check_text(text):
                failures += 1
                print("%s %s: %s" % (name, label, e))
    if documents == 0:
        print("no HTML document found in %s" % case_dir)
        return 1
    print("%d HTML documents checked, %d faults" % (documents, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
