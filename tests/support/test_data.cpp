/*
 * Reads and writes whole files as raw bytes and produces random test data. Seeded bytes repeat for
 * the same seed, while the generator overloads advance a generator the test keeps.
 */
#include "support/test_data.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Truncation replaces the file's earlier contents entirely.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        // Only the low 8 bits of each 32-bit draw are kept.
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937_64& rng, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

std::string RandomKey(std::mt19937_64& rng, std::size_t length) {
    static const char kChars[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string key;
    for (std::size_t i = 0; i < length; ++i) {
        const bool end = i == 0 || i + 1 == length;
        // Index 0 is the space, so the ends draw from 1 to 26 (letters only) while inner positions
        // may be spaces; with length 3, positions 0 and 2 are letters. Length 0 gives an empty
        // key.
        key += kChars[end ? 1 + rng() % 26 : rng() % 27];
    }
    return key;
}

}  // namespace testsupport
