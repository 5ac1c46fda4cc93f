#pragma once

#include <span>

// One entry of the table of artwork and fonts compiled into the plug-in. The resource name is the
// file name with its dot replaced by an underscore ("panel_bg_png" for "panel_bg.png").
struct EmbeddedResource
{
    const char* resourceName;
    const char* fileName;
    const char* data;
    int size;
};

// The whole table, in its fixed order (knob strips, panels, VU images, bold font, regular font).
// Every scan over the resources walks it in this order. Constant for the life of the process.
std::span<const EmbeddedResource> getEmbeddedResources() noexcept;

// The bytes of the named resource, with their count in `size`; null and 0 for a null or empty name
// or one that is not in the table.
const char* getEmbeddedResource (const char* resourceName, int& size) noexcept;

// The file name of the named resource, or null when the name is not in the table.
const char* getEmbeddedResourceFileName (const char* resourceName) noexcept;
