// vistrel-skin-builder: compiles a skin description into a ".YUV2" skin.
//   vistrel-skin-builder DESCRIPTION OUTPUT --font REGULAR.ttf --bold BOLD.ttf
//                        [--preview PICTURE.png]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "skin_build.h"

using namespace vistrel::skinart;

namespace {

// Returns 2, which separates a wrong command line from the 1 used for failures while working.
int Usage() {
    std::fprintf(stderr,
                 "usage: vistrel-skin-builder DESCRIPTION OUTPUT.YUV2 --font REGULAR.ttf "
                 "--bold BOLD.ttf [--preview PICTURE.png]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string description, output, font, bold, preview;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Keeps argv[++i] within the arguments. An option in last place has no value and is
        // treated as a plain argument, which leads to the usage text once both paths are set.
        const bool more = i + 1 < argc;
        if (a == "--font" && more)
            font = argv[++i];
        else if (a == "--bold" && more)
            bold = argv[++i];
        else if (a == "--preview" && more)
            preview = argv[++i];
        else if (description.empty())
            description = a;
        else if (output.empty())
            output = a;
        else
            return Usage();
    }
    if (description.empty() || output.empty() || font.empty() || bold.empty()) return Usage();

    std::ifstream in(description);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", description.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    std::string error;
    Skin_Description d;
    Skin_File skin;
    Typesetter type(font, bold);
    std::vector<uint8_t> bytes;
    // Each step needs the result of the one before, and || stops at the first failure, so error
    // describes that step.
    if (!Parse_Description(text.str(), d, error) || !Build_Skin(d, type, skin, error) ||
        !Write_Skin(skin, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", description.c_str(), error.c_str());
        return 1;
    }
    // Opened only after all steps succeeded, because trunc would otherwise destroy an existing
    // skin over a bad description.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check covers both.
    if (!out.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        return 1;
    }
    // The skin is already written here; a failed preview returns 1 but leaves it in place.
    if (!preview.empty() && !Write_Png(Picture_Preview(skin), preview, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
