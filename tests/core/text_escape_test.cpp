// Recorder texts on a terminal: nothing that could steer the terminal gets
// through, and readable text stays as it is.
#include "core/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

TEST(EscapeText, ShowsControlsAndInvalidUtf8AsHexAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"REV:1.0", "REV:1.0"},
        {"", ""},
        {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},          // clear screen
        {"\x1b]0;pwned\x07", "\\x1B]0;pwned\\x07"},    // window title
        {"a\r\nb\tc\x7f", "a\\x0D\\x0Ab\\x09c\\x7F"},  // line breaks, DEL
        {std::string("a\0b", 3), "a\\x00b"},           // NUL inside
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb9", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb9"},
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},  // C1 CSI in UTF-8
        {"\x9b"
         "2J",
         "\\x9B2J"},                                   // bare C1 byte
        {"\xc3", "\\xC3"},                             // cut sequence
        {"\xc3(", "\\xC3("},                           // bad continuation
        {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\xff\xfe", "\\xFF\\xFE"},
        {"C:\\x41", "C:\\\\x41"},  // a literal backslash cannot fake an escape
        // Hidden controls that turn or break the rest of the line.
        {"evil\xe2\x80\xaetxt.exe", "evil\\xE2\\x80\\xAEtxt.exe"},  // U+202E override
        {"\xe2\x81\xa6"
         "a\xe2\x81\xa9",
         "\\xE2\\x81\\xA6a\\xE2\\x81\\xA9"},                    // isolates
        {"\xe2\x80\x8f\xd8\x9c", "\\xE2\\x80\\x8F\\xD8\\x9C"},  // RLM, ALM
        {"a\xe2\x80\xa8"
         "b",
         "a\\xE2\\x80\\xA8b"},                                     // line separator
        {"\xe2\x80\x94\xe2\x80\xaf", "\xe2\x80\x94\xe2\x80\xaf"},  // dash, narrow space
    };
    for (const Case& c : cases) EXPECT_EQ(Escape_Text(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace vistrel
