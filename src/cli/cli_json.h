// One JSON object on one line, for the --json output of the commands. Texts
// are written as the plain output shows them (Escape_Text: control
// characters and bytes that are not UTF-8 as "\xNN"), then quoted for JSON,
// so a value is always valid UTF-8 and reads back as that same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::cli {

// `text` escaped and quoted as a JSON string.
std::string Json_String(std::string_view text);

class Json_Object {
public:
    Json_Object& Add(std::string_view key, std::string_view text);
    Json_Object& Add(std::string_view key, const char* text) {
        return Add(key, std::string_view(text));
    }
    Json_Object& Add(std::string_view key, int64_t number);
    Json_Object& Add(std::string_view key, bool flag);
    Json_Object& Add_Null(std::string_view key);
    // A value already written as JSON (an array or another object).
    Json_Object& Add_Raw(std::string_view key, std::string_view json);
    std::string Text() const { return "{" + body_ + "}"; }

private:
    void Key(std::string_view key);
    std::string body_;
};

// The JSON array of the given values, each already written as JSON.
std::string Json_Array(const std::vector<std::string>& values);

}  // namespace vistrel::cli
