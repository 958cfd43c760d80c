// Draws the channel titles with a font, in green, into the title images and
// hands them to the video-title service, which measures, centres and packs
// them into the bitmaps the recorder gets. One renderer for the window and
// the command-line tool (FreeType, fonts found by fontconfig), so the same
// title and font give the same bitmaps everywhere.
//
// Images are RGBA, 4 bytes a pixel, rows packed, y growing downwards; a text
// is placed by the top-left corner of its line (the baseline lies one font
// ascent below). Font sizes are in points at 72 dots an inch: pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/title_fonts.h"
#include "services/vdtt_layout.h"

namespace vistrel {

struct Services_State;
struct VDTT_PIVOT_STRUCT_H;

constexpr const char* kTitleFallbackFont = "Arial";
constexpr uint32_t kTitlePreviewWidth = 352;
constexpr uint32_t kTitlePreviewHeight = 44;

struct Title_Font {
    bool made = false;
    std::string name;  // as asked for
    int32_t size_pt = 0;
};

// Whether fontconfig has a font of the family `family` (not merely a
// substitute for it).
bool Title_Font_Exists(const std::string& family);

class Title_Renderer {
public:
    explicit Title_Renderer(Services_State& e, int connection = 0);
    ~Title_Renderer();
    Title_Renderer(const Title_Renderer&) = delete;
    Title_Renderer& operator=(const Title_Renderer&) = delete;

    // Makes the font of `size_class` when it does not exist yet: the title
    // data's font name (or "Arial") at the size its ratio gives.
    void initFont(int size_class);
    // Replaces the four fonts (a picked font, or title data that arrived).
    void Set_Fonts(const std::string& name, const Title_Font_Sizes& sizes);
    // The user picked a font: the title data's ratio and the four fonts follow.
    void changeFont(const std::string& name, int32_t point_size);
    // Title data arrived: the four fonts follow its name and ratio.
    void Fonts_From_Title_Data();
    const Title_Font& titleFont(int size_class) const { return fonts_[size_class]; }
    // The font file fontconfig found for `size_class` (after initFont).
    std::string Font_File(int size_class);

    // Rebuilds the four bitmaps of `channel`, and the preview when it is the
    // channel last clicked.
    void setTitleImage(int channel);
    // Rebuilds every channel below `channels`.
    void Rebuild_Channels(int channels);
    // Whether the last rebuild of `channel` drew some of its title past the
    // right or left edge of an image, so the recorder shows it cut.
    bool Title_Clipped(int channel) const;

    int textField_Title_tag = 0;
    // The preview of textField_Title_tag (352 x 44), redrawn by setTitleImage.
    const std::vector<uint8_t>& TitleImage_show() const { return preview_; }
    // The latest final image of a size class (its width x height).
    const std::vector<uint8_t>& TitleImage(int size_class) const { return final_[size_class]; }

private:
    struct Faces;
    VDTT_PIVOT_STRUCT_H& state();
    void drawTitleImage(int channel, int kind, int size_class);
    void SetChTitle(std::vector<uint8_t>& image, uint32_t width, uint32_t height, int channel,
                    int type, int size_class);

    Services_State& e_;
    int connection_;
    std::array<Title_Font, kTitleSizeClasses> fonts_;
    std::unique_ptr<Faces> faces_;
    std::vector<uint8_t> measure_;
    std::array<std::vector<uint8_t>, kTitleSizeClasses> final_;
    std::vector<uint8_t> preview_;
    bool clipped_now_ = false;  // set by SetChTitle
    std::array<bool, kTitleChannels> clipped_{};
};

}  // namespace vistrel
