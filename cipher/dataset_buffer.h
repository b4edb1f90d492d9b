// The buffer that holds a whole data set: zero-filled, backed by huge pages where the system
// offers them, so that touching it the first time costs little next to the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cipher {

// `size` zero bytes, or nullptr when the memory cannot be had (the caller raises the fatal
// out-of-memory error). A size of 0 gives a valid, empty buffer.
std::uint8_t* AllocateDataset(std::size_t size);
// Releases a buffer from AllocateDataset of the same size; nullptr is ignored.
void FreeDataset(std::uint8_t* data, std::size_t size);

// Maps every page of `data`, a mapping of a file, for writing with every worker thread at once,
// where the system offers that: taken one by one as the data file is read into them, each page
// costs a fault, and there are many (a file's pages are small). A hint: where it fails, the pages
// fault in as they are touched. Program thread.
void MapPagesInParallel(std::uint8_t* data, std::size_t size);

// Reads the regular file `name`, which must be exactly `size` bytes long, into `data` with
// every worker thread at once (a single reader fills memory at a fraction of its speed). True
// only when every byte was read that way; false, raising no error, for anything else (not a
// regular file, another length, a failed open or read), and the caller then reads it the
// ordinary way, which reports what failed. Program thread.
bool ReadFileInParallel(const std::string& name, std::uint8_t* data, std::int64_t size);

// Owns one such buffer.
class DatasetBuffer {
  public:
    DatasetBuffer() = default;
    explicit DatasetBuffer(std::size_t size) : data_(AllocateDataset(size)), size_(size) {}
    DatasetBuffer(const DatasetBuffer&) = delete;
    DatasetBuffer& operator=(const DatasetBuffer&) = delete;
    DatasetBuffer(DatasetBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    DatasetBuffer& operator=(DatasetBuffer&& other) noexcept {
        if (this != &other) {
            FreeDataset(data_, size_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~DatasetBuffer() { FreeDataset(data_, size_); }

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace cipher
