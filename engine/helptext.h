// The texts of the client's HELP command: one topic per command the client
// has, each its syntax and a line on what it does, as the lines of the
// table SYSTEM.HELP (catalogue.h, ensureHelp) hold them.  The topic INDEX,
// which lists the others, is made from this list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeng {

// The widest line SYSTEM.HELP's INFO column holds.
inline constexpr size_t kHelpLineWidth = 80;

struct HelpTopic {
    const char* topic;   // upper case, as HELP's pattern meets it
    const char* text;    // lines ending in "\n"
};

std::span<const HelpTopic> helpTopics();

// The lines of every topic, INDEX included, as (topic, line) in table
// order: what SYSTEM.HELP holds.
std::vector<std::pair<std::string, std::string>> helpLines();

}  // namespace zeng
