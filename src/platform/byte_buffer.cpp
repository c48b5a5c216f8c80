/*
 * Keeps the bytes in one malloc'd block that is resized with realloc and freed in the destructor,
 * move assignment and release(). size_ never exceeds capacity_.
 */
#include "platform/byte_buffer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace pelmira::platform {

// The source is left empty, so its destructor frees nothing.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() {
    std::free(bytes_);
}

void ByteBuffer::reserve(std::size_t n) {
    if (n <= capacity_)
        return;
    // realloc of a null pointer allocates, so the first reserve works on an empty buffer. On
    // failure the old block stays owned and unchanged.
    void* grown = std::realloc(bytes_, n);
    if (grown == nullptr)
        throw std::bad_alloc();
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = n;
}

unsigned char* ByteBuffer::extend(std::size_t n) {
    // This subtraction cannot wrap because size_ never exceeds capacity_. The next check stops
    // size_ + n from overflowing.
    if (n > capacity_ - size_) {
        if (n > static_cast<std::size_t>(-1) - size_)
            throw std::bad_alloc();
        // Grows to exactly size_ + n with no headroom, so each extend past the capacity calls
        // realloc again.
        reserve(size_ + n);
    }
    unsigned char* at = bytes_ + size_;
    size_ += n;
    return at;
}

void ByteBuffer::shrink(std::size_t n) {
    // A larger n is ignored.
    if (n < size_)
        size_ = n;
}

void ByteBuffer::release() {
    std::free(std::exchange(bytes_, nullptr));
    size_ = capacity_ = 0;
}

} // namespace pelmira::platform
