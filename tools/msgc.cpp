// msgc: the message compiler.  Reads a message source (one message a line),
// checks every text's printf conversions against the signature its callers
// pass, and writes the indexed message file that the message service loads.
//
//   msgc -f QU2 -l us -s qu2.sig -o qu2us.msb qu2us.msg
//
// Message source: one message a line, "<number> <text>"; the number is
// decimal (leading zeros allowed), the text runs to the end of the line and
// takes the C escapes \n \t \r \a \b \f \v \\ \" \' \xHH and \ooo (not \0).
// Blanks after the text are dropped (write \x20 to keep one).  Lines that are
// empty or start with '#' are comments.  Numbers must ascend strictly.
// Texts are ASCII so that they show alike in every client character set.
//
// Signature file (owned by the code that raises the messages): one line per
// number, "<number> <signature> [<signature> ...]", each signature the
// argument letters of one way the callers raise it (d int, l long, q long
// long, z size_t, f double, s text; "-" for none).  A text must fit every
// signature of its number; a number without a line takes no arguments.
//
// Every fault is reported as "file:line: message NNNN: reason" on the
// standard error stream; then no output is written (a stale one is removed)
// and the exit status is 1.  Bad usage exits with 2.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/msg/msg.h"

namespace {

struct Signatures {
  std::vector<std::string> alternatives;
  int line = 0;
};

struct Source {
  std::string name;
  int errors = 0;

  void error(int line, long number, const std::string &what) {
    if (number >= 0)
      std::fprintf(stderr, "%s:%d: message %04ld: %s\n", name.c_str(), line, number, what.c_str());
    else
      std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), line, what.c_str());
    ++errors;
  }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool readLines(const std::string &path, std::vector<std::string> &lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

bool isComment(const std::string &line) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  return i == line.size() || line[i] == '#';
}

// Reads the number at the start of the line; returns the bytes it took, 0
// when the line does not start with one or it is too large.
std::size_t readNumber(const std::string &line, long &number) {
  std::size_t i = 0;
  long v = 0;
  while (i < line.size() && isDigit(line[i])) {
    v = v * 10 + (line[i] - '0');
    if (v > 99999999) return 0;
    ++i;
  }
  number = v;
  return i;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the escapes of a text; false with a reason on a bad one.
bool unescape(const std::string &raw, std::string &out, std::string &why) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x80) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "byte 0x%02X: message texts are ASCII", c);
      why = buf;
      return false;
    }
    if (c < 0x20 && c != '\t') {
      why = "a control character in the text (write it as an escape)";
      return false;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (++i >= raw.size()) {
      why = "the text ends with a lone backslash";
      return false;
    }
    const char e = raw[i];
    int value = -1;
    switch (e) {
      case 'n': value = '\n'; break;
      case 't': value = '\t'; break;
      case 'r': value = '\r'; break;
      case 'a': value = '\a'; break;
      case 'b': value = '\b'; break;
      case 'f': value = '\f'; break;
      case 'v': value = '\v'; break;
      case '\\': value = '\\'; break;
      case '"': value = '"'; break;
      case '\'': value = '\''; break;
      case 'x': {
        int v = 0, n = 0;
        while (n < 2 && i + 1 < raw.size() && hexValue(raw[i + 1]) >= 0) {
          v = v * 16 + hexValue(raw[++i]);
          ++n;
        }
        if (n == 0) {
          why = "\\x without hexadecimal digits";
          return false;
        }
        value = v;
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          while (n < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7') {
            v = v * 8 + (raw[++i] - '0');
            ++n;
          }
          value = v;
        } else {
          why = std::string("unknown escape \\") + e;
          return false;
        }
    }
    if (value == 0) {
      why = "a NUL in the text";
      return false;
    }
    if (value >= 0x80) {
      why = "an escape above 0x7F: message texts are ASCII";
      return false;
    }
    out += static_cast<char>(value);
  }
  return true;
}

bool validSignature(const std::string &s) {
  if (s == "-") return true;
  if (s.empty()) return false;
  for (char c : s)
    if (c != 'd' && c != 'l' && c != 'q' && c != 'z' && c != 'f' && c != 's') return false;
  return true;
}

bool loadSignatures(Source &src, std::map<long, Signatures> &sigs) {
  std::vector<std::string> lines;
  if (!readLines(src.name, lines)) {
    std::fprintf(stderr, "msgc: cannot read %s\n", src.name.c_str());
    return false;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &line = lines[n];
    const int lineNo = static_cast<int>(n + 1);
    if (isComment(line)) continue;
    long number = 0;
    std::size_t i = readNumber(line, number);
    if (i == 0 || (i < line.size() && !isBlank(line[i]))) {
      src.error(lineNo, -1, "a signature line must start with a message number");
      continue;
    }
    Signatures entry;
    entry.line = lineNo;
    while (i < line.size()) {
      while (i < line.size() && isBlank(line[i])) ++i;
      if (i >= line.size() || line[i] == '#') break;
      std::size_t j = i;
      while (j < line.size() && !isBlank(line[j])) ++j;
      const std::string sig = line.substr(i, j - i);
      if (!validSignature(sig)) src.error(lineNo, number, "bad signature \"" + sig + "\" (letters d l q z f s, or -)");
      entry.alternatives.push_back(sig == "-" ? std::string() : sig);
      i = j;
    }
    if (entry.alternatives.empty()) src.error(lineNo, number, "no signature given");
    if (sigs.count(number))
      src.error(lineNo, number, "a second signature line (the first is line " + std::to_string(sigs[number].line) + ")");
    else
      sigs[number] = entry;
  }
  return true;
}

void usage() {
  std::fprintf(stderr, "usage: msgc -f FACILITY -l LANGUAGE -s SIGNATURES -o OUTPUT SOURCE\n");
}

}  // namespace

int main(int argc, char **argv) {
  std::string facility, language, sigPath, outPath, srcPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string &dst) {
      if (i + 1 >= argc) return false;
      dst = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "-f") ok = value(facility);
    else if (a == "-l") ok = value(language);
    else if (a == "-s") ok = value(sigPath);
    else if (a == "-o") ok = value(outPath);
    else if (!a.empty() && a[0] != '-' && srcPath.empty()) srcPath = a;
    else ok = false;
    if (!ok) {
      usage();
      return 2;
    }
  }
  if (facility.empty() || language.empty() || sigPath.empty() || outPath.empty() || srcPath.empty()) {
    usage();
    return 2;
  }
  if (zmsg::msgFileName(facility, language).empty()) {
    std::fprintf(stderr, "msgc: facility and language must be 1 to 3 letters or digits\n");
    return 2;
  }

  Source sigSrc{sigPath};
  std::map<long, Signatures> sigs;
  if (!loadSignatures(sigSrc, sigs)) return 1;

  Source src{srcPath};
  std::vector<std::string> lines;
  if (!readLines(srcPath, lines)) {
    std::fprintf(stderr, "msgc: cannot read %s\n", srcPath.c_str());
    return 1;
  }
  std::vector<zmsg::MessageEntry> entries;
  long previous = -1;
  int previousLine = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &line = lines[n];
    const int lineNo = static_cast<int>(n + 1);
    if (isComment(line)) continue;
    long number = 0;
    std::size_t i = readNumber(line, number);
    if (i == 0 || (i < line.size() && !isBlank(line[i]))) {
      src.error(lineNo, -1, "a message line must start with its number and a blank");
      continue;
    }
    if (number <= previous) {
      src.error(lineNo, number,
                number == previous ? "defined twice (also on line " + std::to_string(previousLine) + ")"
                                   : "out of order: numbers must ascend (line " + std::to_string(previousLine) +
                                         " has " + std::to_string(previous) + ")");
      continue;
    }
    previous = number;
    previousLine = lineNo;
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t end = line.size();
    // Unescaped trailing blanks are dropped; "\ " is not an escape, so a
    // blank before the end is never part of one.
    while (end > i && isBlank(line[end - 1])) --end;
    std::string text, why;
    if (!unescape(line.substr(i, end - i), text, why)) {
      src.error(lineNo, number, why);
      continue;
    }
    static const Signatures kNone{{std::string()}, 0};
    const auto found = sigs.find(number);
    const Signatures &sig = found != sigs.end() ? found->second : kNone;
    for (const std::string &alt : sig.alternatives) {
      zmsg::FormatError err;
      if (!zmsg::msgFormatFits(text, alt, &err)) {
        std::string where = sig.line ? sigPath + ":" + std::to_string(sig.line) : std::string("no signature line");
        src.error(lineNo, number,
                  err.reason + " (at text offset " + std::to_string(err.offset) + "; signature \"" +
                      (alt.empty() ? "-" : alt) + "\", " + where + ")");
        break;
      }
    }
    entries.push_back({static_cast<std::uint32_t>(number), text});
  }

  const int errors = sigSrc.errors + src.errors;
  if (errors > 0) {
    std::remove(outPath.c_str());
    std::fprintf(stderr, "msgc: %d error(s); %s not written\n", errors, outPath.c_str());
    return 1;
  }
  const std::vector<char> image = zmsg::msgBuildImage(facility, language, entries);
  if (image.empty()) {
    std::fprintf(stderr, "msgc: %s: the messages do not make a valid file\n", srcPath.c_str());
    return 1;
  }
  const std::string tmp = outPath + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "msgc: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), outPath.c_str()) != 0) {
    std::fprintf(stderr, "msgc: cannot rename %s to %s\n", tmp.c_str(), outPath.c_str());
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
