// Loads the shipped skin into a fresh engine, sets panel variables the way
// the pages leave them, paints, and hands back the RGBA panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace vistrel::testing {

constexpr int kPanelWidth = 324;
constexpr int kPanelHeight = 640;

struct Panel_Render {
    EngineFixture f;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kPanelWidth) * kPanelHeight * 4);

    // Loads `path` after the start-up initialisation; false if no list came up.
    bool load(const char* path);
    // The state of a panel connected to a recorder of `channels` channels on
    // the live page, layout 16 (channels 1 to 4), as the main page sets it.
    void connected(int channels);
    // Moves the pointer over instance `instance` (1-based) of the key with
    // this key-record index, as the view does on a move.
    void hover(int key, int instance);
    // Centre of a grid key's instance (1-based) from the element table.
    void centre(int key, int instance, int& x, int& y) const;
    // Paints unconditionally.
    void paint();
    // FNV-1a 64 of the RGBA picture.
    uint64_t checksum() const;
    // Writes the picture as a PNG; false on failure.
    bool save_png(const std::string& path) const;
};

// Index of the key record named `name` in the shipped skin, -1 if none.
int Key_Index(const Engine& e, const char* name);

}  // namespace vistrel::testing
