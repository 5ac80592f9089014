#pragma once

#include "dsp/Spans.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Aligned heap blocks: the block's own start address is kept in the 8 bytes
// just before the aligned address, so one free works for any alignment.
// Returns null when the heap refuses.
void* alignedMalloc (std::size_t bytes, std::size_t alignment = 64) noexcept;
void alignedFree (void* alignedPointer) noexcept;

// Deleter for objects placed in an aligned block (the DSP objects that need
// 64-byte alignment are held by a unique pointer with this deleter).
template <typename T>
struct AlignedObjectDeleter
{
    void operator() (T* object) const noexcept
    {
        if (object != nullptr)
        {
            object->~T();
            alignedFree (object);
        }
    }
};

template <typename T>
using AlignedObjectPtr = std::unique_ptr<T, AlignedObjectDeleter<T>>;

// Constructs a T in a 64-byte aligned block; null when the heap refuses.
template <typename T, typename... Args>
AlignedObjectPtr<T> makeAlignedObject (Args&&... args)
{
    void* block = alignedMalloc (sizeof (T), 64);
    if (block == nullptr)
        return {};
    return AlignedObjectPtr<T> (new (block) T (std::forward<Args> (args)...));
}

// Owning array aligned to 64 bytes that only ever grows. Growing gives a new,
// uninitialised block; the old contents are not carried over.
template <typename T>
struct AlignedBuffer
{
    static_assert (std::is_trivially_copyable<T>::value, "sample types only");

    T* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    int32_t alignment = 64;

    AlignedBuffer() noexcept = default;
    explicit AlignedBuffer (int n) noexcept { setSize (n); }
    ~AlignedBuffer() { alignedFree (data); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept
        : data (other.data), size (other.size), capacity (other.capacity), alignment (other.alignment)
    {
        other.data = nullptr;
        other.size = 0;
        other.capacity = 0;
    }

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            alignedFree (data);
            data = std::exchange (other.data, nullptr);
            size = std::exchange (other.size, 0);
            capacity = std::exchange (other.capacity, 0);
            alignment = other.alignment;
        }
        return *this;
    }

    // Makes room for n elements; a new block loses the old contents.
    void reserve (int n) noexcept
    {
        if (capacity >= n)
            return;

        alignedFree (data);
        data = static_cast<T*> (alignedMalloc (std::size_t (n) * sizeof (T), std::size_t (alignment)));
        capacity = (data != nullptr) ? n : 0;
    }

    // Sets the number of valid elements; contents survive unless a larger
    // block was needed. When the heap refuses, the buffer is left empty.
    void setSize (int n) noexcept
    {
        if (n == size)
            return;
        reserve (n);
        size = (capacity >= n) ? n : 0;
    }

    T& operator[] (int i) const noexcept { return data[i]; }
    T* begin() const noexcept { return data; }
    T* end() const noexcept { return data + (size > 0 ? size : 0); }

    void fill (T value) const noexcept
    {
        for (int i = 0; i < size; ++i)
            data[i] = value;
    }

    void clear() const noexcept { fill (T {}); }

    template <typename U = T, typename = std::enable_if_t<std::is_same<U, float>::value>>
    FloatSpan span() const noexcept { return { data, size > 0 ? size : 0 }; }
};

// Split complex data (spectra, analytic signals): real and imaginary halves
// that are always resized together.
struct SplitComplexBuffer
{
    AlignedBuffer<float> re;
    AlignedBuffer<float> im;

    // n = -1: no size yet and no storage; n = 0: empty; n > 0: n values per half.
    explicit SplitComplexBuffer (int n = 0) noexcept;

    SplitComplexBuffer (SplitComplexBuffer&&) noexcept = default;
    SplitComplexBuffer& operator= (SplitComplexBuffer&&) noexcept = default;

    void setSize (int n) noexcept;
    int32_t getSize() const noexcept { return re.size; }
    void clear() const noexcept;

    SplitComplexSpan span() const noexcept { return { re.data, im.data, re.size > 0 ? re.size : 0 }; }
};

// Owning multichannel float buffer: one aligned block per channel.
struct MultiChannelBuffer
{
    int32_t numSamples = 0;
    std::vector<AlignedBuffer<float>> channels;

    // Removed channels free their blocks; growing a channel loses its
    // contents, shrinking or keeping its size keeps them. Allocates only when
    // a channel or the channel list must grow.
    void setSize (int numSamples, int numChannels);

    int getNumChannels() const noexcept { return int (channels.size()); }
    float* getChannel (int c) const noexcept { return channels[std::size_t (c)].data; }
    FloatSpan channelSpan (int c) const noexcept { return { getChannel (c), numSamples }; }
    void clear() const noexcept;
};
