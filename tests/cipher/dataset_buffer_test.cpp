/*
 * Tests that DatasetBuffer gives zero-filled, writable memory for sizes from zero to 64 MiB and
 * that AllocateDataset refuses impossible sizes. Then ReadFileInParallel is checked on one large
 * random file and on inputs it must decline. The whole-file read is checked only when
 * WorkerThreadCount reports more than one thread; the declined cases run regardless.
 */
#include "cipher/dataset_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cipher/worker_pool.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace cipher {
namespace {

namespace fs = std::filesystem;

TEST(DatasetBuffer, ZeroFilledWritableAndRefusedWhenTooLarge) {
    // The sizes are zero, one byte, one below 4096, one past 2 MiB and 64 MiB.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                             (std::size_t{2} << 20) + 1, std::size_t{64} << 20}) {
        DatasetBuffer buffer(size);
        ASSERT_TRUE(buffer) << size;
        std::size_t nonzero = 0;
        // Every 4093rd byte is sampled instead of reading all of it; the last byte is checked
        // apart because the stride may skip it.
        for (std::size_t i = 0; i < size; i += 4093)
            nonzero += buffer.data()[i] != 0;
        if (size > 0) {
            nonzero += buffer.data()[size - 1] != 0;
            // The writes prove the first and the last byte of the range are writable.
            buffer.data()[0] = 1;
            buffer.data()[size - 1] = 2;
        }
        EXPECT_EQ(nonzero, 0u) << size;
    }
    // Both a size near the top of size_t and 2^50 bytes must come back as nullptr.
    EXPECT_EQ(AllocateDataset(std::numeric_limits<std::size_t>::max() - 100), nullptr);
    EXPECT_EQ(AllocateDataset(std::size_t{1} << 50), nullptr);
    // FreeDataset must accept a null pointer.
    FreeDataset(nullptr, 10);
}

class ParallelReadTest : public ::testing::Test {
  protected:
    testsupport::TemporaryFolder folder_;
    // Declared after folder_, so folder_ is already built when dir_ is initialised.
    const fs::path dir_ = folder_.path();
};

// What a request relies on: every byte when it says so; false, for the ordinary read to take
// over and report, whenever the file is not the regular file of that length it expects.
TEST_F(ParallelReadTest, ReadsARegularFileWholeAndDeclinesEverythingElse) {
    // 9 MiB plus 12345 bytes.
    const std::size_t size = (std::size_t{9} << 20) + 12345;  // past the threshold, pieces uneven
    const std::string bytes = testsupport::RandomBytes(size, 77);
    const fs::path file = dir_ / "data.bin";
    testsupport::WriteFile(file, bytes);
    DatasetBuffer buffer(size);
    ASSERT_TRUE(buffer);
    const auto len = static_cast<std::int64_t>(size);
    // The whole-file read is asserted only with more than one worker thread.
    if (WorkerThreadCount() > 1) {
        ASSERT_TRUE(ReadFileInParallel(file.string(), buffer.data(), len));
        EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), size), 0);
    }

    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path small = dir_ / "small.bin";
    testsupport::WriteFile(small, "abc");
    struct Case {
        const char* what;
        fs::path path;
        std::int64_t size;
    };
    const std::vector<Case> cases = {
        {"a shorter length than the file's", file, len - 1},
        {"a longer length than the file's", file, len + 1},
        {"a missing file", dir_ / "missing", len},
        {"a folder", dir_, len},
        {"a named pipe", fifo, len},
        {"a file below the threshold", small, 3},
    };
    for (const Case& c : cases) {
        // One byte more than len, so the longer-length case has room for every byte it names.
        DatasetBuffer other(static_cast<std::size_t>(len + 1));
        // The small file is given its true length, 3, so only its size sets it apart from the
        // large file.
        EXPECT_FALSE(ReadFileInParallel(c.path.string(), other.data(), c.size)) << c.what;
    }
}

}  // namespace
}  // namespace cipher
