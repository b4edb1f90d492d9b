// Files and random data for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The same bytes for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
// A cleaned key: spaces and A to Z, a letter at either end.
std::string RandomKey(std::mt19937_64& rng, std::size_t length);

}  // namespace testsupport
