// BFILE values in their stored form; see bfile.h.
#include "engine/bfile.h"

namespace zeng {

// Packs a directory alias and a file name into one byte string and takes it apart again. The
// stored directory length marks where the file name starts; the name runs to the end of the bytes.
std::string encodeBfile(std::string_view directory, std::string_view fileName) {
    if (directory.size() > kBfileNameLimit) directory = directory.substr(0, kBfileNameLimit);
    std::string out;
    out.reserve(4 + directory.size() + fileName.size());
    out.push_back('Z');
    out.push_back('F');
    out.push_back(static_cast<char>((directory.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(directory.size() & 0xFF));
    out.append(directory);
    out.append(fileName);
    return out;
}

bool decodeBfile(std::string_view bytes, std::string& directory, std::string& fileName) {
    if (bytes.size() < 4 || bytes[0] != 'Z' || bytes[1] != 'F') return false;
    // The unsigned casts stop sign extension: length bytes 0x01 and 0x2C give 256 + 44 = 300.
    size_t n = (static_cast<size_t>(static_cast<unsigned char>(bytes[2])) << 8) | static_cast<unsigned char>(bytes[3]);
    if (bytes.size() - 4 < n) return false;
    directory.assign(bytes.substr(4, n));
    fileName.assign(bytes.substr(4 + n));
    return true;
}

}  // namespace zeng
