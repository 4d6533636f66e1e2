// Files the engine writes itself, outside SQLite (the instance record,
// archived logs and their digests, backups): an I/O failure as the
// diagnostic the caller returns, and a file replaced whole.
#pragma once

#include <string>
#include <string_view>

#include "engine/diag.h"

namespace zeng {

// ZDL's I/O error naming `what` and the system's text for errno.
int errnoRecord(Diag& d, const std::string& what);

// Writes `bytes` to a new file beside `path`, syncs it and renames it over
// `path`, so that a failure at any step leaves the old file as it was (the
// new one is removed).  The file is the owner's alone (0600) and never
// written through a symbolic link.
int writeWhole(const std::string& path, std::string_view bytes, Diag& d);

}  // namespace zeng
