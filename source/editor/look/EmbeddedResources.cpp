/*
 * Builds a table once per process that pairs each generated resource name with its original file
 * name, bytes and size, and answers lookups by name from it. getEmbeddedResource first asks the
 * generated hash lookup, then accepts the bytes only if a table entry has those same bytes and
 * exactly that name. getEmbeddedResourceFileName scans the table by name alone.
 */
#include "editor/look/EmbeddedResources.h"

#include <MirovelResources.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<EmbeddedResource> buildTable()
{
    std::vector<EmbeddedResource> table;
    // Reserved to the generated list's length so the loop never reallocates.
    table.reserve ((size_t) MirovelResources::namedResourceListSize);

    for (int i = 0; i < MirovelResources::namedResourceListSize; ++i)
    {
        const auto* name = MirovelResources::namedResourceList[i];
        int size = 0;
        const auto* data = MirovelResources::getNamedResource (name, size);
        table.push_back ({ name, MirovelResources::originalFilenames[i], data, size });
    }

    return table;
}

bool isEmptyName (const char* name) noexcept
{
    return name == nullptr || *name == 0;
}
} // namespace

std::span<const EmbeddedResource> getEmbeddedResources() noexcept
{
    // A function-local static is built on the first call, its initialisation is thread-safe, and
    // the returned span stays valid for the rest of the process.
    static const std::vector<EmbeddedResource> table = buildTable();
    return table;
}

const char* getEmbeddedResource (const char* resourceName, int& size) noexcept
{
    // Cleared first so every early return reports 0 bytes.
    size = 0;

    if (isEmptyName (resourceName))
        return nullptr;

    // The generated lookup selects by a 32-bit hash of the name alone, so a different name with
    // the same hash ("qBnel_bg_png" and "panel_bg_png") would get another resource's bytes: the
    // name must match too.
    int hashedSize = 0;
    const auto* data = MirovelResources::getNamedResource (resourceName, hashedSize);

    if (data == nullptr)
        return nullptr;

    for (const auto& entry : getEmbeddedResources())
    {
        // Matching the pointer as well as the name ties the answer to the exact entry the hash
        // picked.
        if (entry.data == data && std::strcmp (entry.resourceName, resourceName) == 0)
        {
            size = hashedSize;
            return data;
        }
    }

    return nullptr;
}

const char* getEmbeddedResourceFileName (const char* resourceName) noexcept
{
    if (isEmptyName (resourceName))
        return nullptr;

    // A linear scan where the first entry with an equal name wins.
    for (const auto& entry : getEmbeddedResources())
        if (std::strcmp (entry.resourceName, resourceName) == 0)
            return entry.fileName;

    return nullptr;
}
