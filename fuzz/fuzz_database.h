// A database for the client targets that need a connected session: made
// once per process under the private home with a setup script run in it by
// a local administrator, and for the targets whose input changes the
// database (types created, the instance stopped and started) copied afresh
// for each input, so that no input sees what an earlier one left.
#pragma once

#include <filesystem>
#include <string>

#include "engine/database.h"
#include "fuzz_support.h"

namespace fuzzsupport {

// The logon line a script of these targets starts with: the operating
// system user owns the database, so it logs on without a password.
inline std::string logonLine(const std::string &database)
{
    return "connect /@" + database + " as sysdba\n";
}

// Makes the database `name` once per process and runs the setup script in
// it; the path of its directory.
inline std::string templateDatabase(const std::string &name, const std::string &setup)
{
    std::string dir = privateHome() + "/dbs/" + name;
    if (!std::filesystem::exists(dir)) {
        zeng::Diag d;
        zeng::createDatabase(name, {}, d);
        runOnFreshInstance(logonLine(name) + setup);
    }
    return dir;
}

// A fresh copy of the template as the database `name`; false when it could
// not be made.
inline bool freshCopy(const std::string &templateDir, const std::string &name)
{
    namespace fs = std::filesystem;
    std::string work = privateHome() + "/dbs/" + name;
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::copy(templateDir, work, fs::copy_options::recursive, ec);
    return !ec;
}

} // namespace fuzzsupport
