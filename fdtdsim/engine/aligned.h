#pragma once
// Owner of a zeroed, 16-byte aligned array for the vector kernels.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

template <class T>
class AlignedArray {
public:
    AlignedArray() = default;
    // False when the memory cannot be had; the array is then empty.
    bool allocate(std::size_t count)
    {
        if (!allocateUnzeroed(count))
            return false;
        std::memset(static_cast<void*>(data_.get()), 0, count * sizeof(T));
        return true;
    }
    // The same without zeroing the elements, for a caller that writes them
    // all itself (on the threads that will use them); the padding behind
    // them is zeroed.
    bool allocateUnzeroed(std::size_t count)
    {
        data_.reset();
        size_ = 0;
        if (count > (std::size_t(-1) - 15) / sizeof(T))
            return false;
        const std::size_t bytes = ((count ? count : 1) * sizeof(T) + 15) & ~std::size_t(15);
        T* p = static_cast<T*>(std::aligned_alloc(16, bytes));
        if (!p)
            return false;
        std::memset(reinterpret_cast<char*>(p) + count * sizeof(T), 0, bytes - count * sizeof(T));
        data_.reset(p);
        size_ = count;
        return true;
    }
    void reset()
    {
        data_.reset();
        size_ = 0;
    }
    T* get() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) const { return data_.get()[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_ = 0;
};
