// Writes the editor's eleven PNG images into a folder (normally resources/):
//   ./build/tools/artgen/mirovel_artgen resources
// Rendering is deterministic (fixed seeds, no clock), so the files only change when a painter
// does; commit what it writes.

#include "ArtworkCatalogue.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// Encodes into memory first, so a failed encode leaves the file untouched, then checks that the
// size on disk equals the encoded size, so a short write also counts as a failure.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream bytes;

    if (! juce::PNGImageFormat().writeImageToStream (image, bytes))
        return false;

    return file.replaceWithData (bytes.getData(), bytes.getDataSize())
           && file.getSize() == static_cast<juce::int64> (bytes.getDataSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    // A relative argument resolves against the working directory; createDirectory also succeeds
    // when the folder already exists.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto& catalogue = artgen::getArtworkCatalogue();
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };

    const auto work = [&]
    {
        // Each thread claims the next index from the shared atomic counter until it runs past the
        // end, so every entry is rendered by exactly one of the four threads and the printed lines
        // come out in no fixed order.
        for (auto index = next++; index < catalogue.size(); index = next++)
        {
            const auto& entry = catalogue[index];
            const auto file = folder.getChildFile (entry.fileName);

            if (writePng (entry.renderWhole(), file))
                std::printf ("%s  %d x %d  %lld bytes\n", entry.fileName.toRawUTF8(), entry.width, entry.height,
                             static_cast<long long> (file.getSize()));
            else
                failed = true;
        }
    };

    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back (work);

    for (auto& worker : workers)
        worker.join();

    if (failed)
        std::fprintf (stderr, "writing failed\n");

    // Exit code 2 means bad usage, 1 an unusable folder or any image that failed to write.
    return failed ? 1 : 0;
}
