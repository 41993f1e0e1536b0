#pragma once
// A growable array of plain words for the generators' hot paths: room is made ahead of
// the writes and is not cleared (a std::vector would zero every element it grows by,
// on every slice).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace sim {

template <typename T>
class RawBuffer {
  public:
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() { size_ = 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    // Room for `n` more words after the last; returns where they go.
    T* Room(size_t n) {
        if (capacity_ - size_ < n) Grow(size_ + n);
        return data_.get() + size_;
    }
    // The words up to `end` (written into the room) belong to the buffer now.
    void CommitTo(const T* end) { size_ = static_cast<size_t>(end - data_.get()); }
    void Resize(size_t n) {
        if (n > capacity_) Grow(n);
        size_ = n;
    }
    void Insert(size_t at, const T& value) {
        Room(1);
        std::memmove(data_.get() + at + 1, data_.get() + at, (size_ - at) * sizeof(T));
        data_[at] = value;
        ++size_;
    }
    // Drops the first n words.
    void EraseFront(size_t n) {
        n = std::min(n, size_);
        if (n == 0) return;  // also before the first word: no buffer yet
        std::memmove(data_.get(), data_.get() + n, (size_ - n) * sizeof(T));
        size_ -= n;
    }

  private:
    void Grow(size_t atLeast) {
        const size_t capacity = std::max<size_t>({atLeast, capacity_ * 2, 1024});
        std::unique_ptr<T[]> grown(new T[capacity]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace sim
