// BFILE values: a file outside the database, named by a directory alias
// and a file name.  The engine keeps only the two names (it has no
// directory objects, so no file is ever opened): a column of type BFILE
// holds one BLOB per value,
//   'Z' 'F' directoryLength:u16 (big-endian) directory fileName
// and a NULL BFILE is SQL NULL.  BFILENAME('DIR', 'file') makes a value;
// the call interface hands it to a file locator (descriptor type 56).  A
// BFILE is no value to compare or to read as text (ZDL-00932).
#pragma once

#include <string>
#include <string_view>

namespace zeng {

// The longest directory alias or file name a value holds (the u16 length).
inline constexpr size_t kBfileNameLimit = 65535;

// The stored form of a BFILE; the directory is cut to kBfileNameLimit bytes.
std::string encodeBfile(std::string_view directory, std::string_view fileName);

// The names of a stored BFILE; false when the bytes are no such value.
bool decodeBfile(std::string_view bytes, std::string& directory, std::string& fileName);

}  // namespace zeng
