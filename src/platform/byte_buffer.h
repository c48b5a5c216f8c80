#pragma once

// A block of bytes that grows in place where the system can: a table's records, read whole from
// its file and then grown one record at a time to megabytes. A vector doubles by copying every
// byte into fresh memory (each page of which faults again) and fills new room before it is
// written; this one grows through realloc, which the C library does by remapping a large block
// instead of copying it, and leaves new room to whoever fills it.

#include <cstddef>

namespace pelmira::platform {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    unsigned char* data() { return bytes_; }
    const unsigned char* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Room for at least `n` bytes in all; the bytes kept stay as they are. Throws std::bad_alloc.
    void reserve(std::size_t n);
    // `n` more bytes at the end, growing the room when needed; returns where they start. The
    // caller writes all of them. Throws std::bad_alloc.
    unsigned char* extend(std::size_t n);
    // Keeps the first `n` bytes (n <= size()); the room stays.
    void shrink(std::size_t n);
    // No bytes and no room.
    void release();

private:
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace pelmira::platform
