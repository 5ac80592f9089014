/*
 * Implements the aligned allocator and the resize and clear paths of the buffer types.
 * alignedMalloc over-allocates with malloc and stores the raw block pointer just below the
 * rounded-up address, where alignedFree reads it back to free the whole block.
 */
#include "dsp/AlignedBuffer.h"

#include <cstdlib>
#include <cstring>

void* alignedMalloc (std::size_t bytes, std::size_t alignment) noexcept
{
    constexpr std::size_t header = sizeof (void*);
    // Leaves room for worst-case padding and for the stored pointer; a request for zero bytes
    // still allocates one. The mask below requires a power-of-two alignment.
    const std::size_t total = (alignment - 1) + (bytes > 0 ? bytes : 1) + header;
    void* block = std::malloc (total);
    if (block == nullptr)
        return nullptr;

    const auto first = reinterpret_cast<std::uintptr_t> (block) + header;
    const auto aligned = (first + alignment - 1) & ~(std::uintptr_t (alignment) - 1);
    std::memcpy (reinterpret_cast<void*> (aligned - header), &block, header);
    return reinterpret_cast<void*> (aligned);
}

void alignedFree (void* alignedPointer) noexcept
{
    if (alignedPointer == nullptr)
        return;
    void* block = nullptr;
    std::memcpy (&block, static_cast<char*> (alignedPointer) - sizeof (void*), sizeof (void*));
    std::free (block);
}

SplitComplexBuffer::SplitComplexBuffer (int n) noexcept
{
    if (n < 0)
    {
        re.size = n;
        im.size = n;
        return;
    }
    re.setSize (n);
    im.setSize (n);
}

void SplitComplexBuffer::setSize (int n) noexcept
{
    re.setSize (n);
    im.setSize (n);
}

void SplitComplexBuffer::clear() const noexcept
{
    re.clear();
    im.clear();
}

void MultiChannelBuffer::setSize (int newNumSamples, int numChannels)
{
    // A negative channel count leaves no channels.
    channels.resize (std::size_t (numChannels > 0 ? numChannels : 0));
    numSamples = newNumSamples;
    for (auto& c : channels)
        c.setSize (newNumSamples);
}

void MultiChannelBuffer::clear() const noexcept
{
    for (auto& c : channels)
        c.clear();
}
