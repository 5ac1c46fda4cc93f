#pragma once

#include <algorithm>

// Walks a block through a ring of `ringSize` slots (any size) in stretches that wrap neither the
// write index (0 <= write < ringSize) nor the read index (`delay` slots behind the write,
// 0 <= delay < ringSize). For each stretch, `step (write, read, done, length)` first writes the
// block's samples done .. done + length at `write`, then reads them back from `read`. When the read
// lies ahead of the write (it wrapped) the stretch ends before the write reaches it, so every read
// finds what the per-sample order (write, then read `delay` behind) finds. Returns the write index
// after the block.
template <typename Step>
int forEachRingStretch (int ringSize, int write, int delay, int numSamples, Step&& step) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int read = write >= delay ? write - delay : write - delay + ringSize;
        int length = std::min ({ numSamples - done, ringSize - write, ringSize - read });
        if (read > write)
            length = std::min (length, read - write);

        step (write, read, done, length);
        done += length;
        write += length;
        if (write == ringSize)
            write = 0;
    }
    return write;
}
