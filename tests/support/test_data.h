// Files and random data for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The same bytes for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
// Bytes drawn from a generator that the test goes on using.
std::vector<std::uint8_t> RandomBytes(std::mt19937_64& rng, std::size_t size);
// A cleaned key: spaces and A to Z, a letter at either end.
std::string RandomKey(std::mt19937_64& rng, std::size_t length);

}  // namespace testsupport
