#include "cli/cli_json.h"

#include "core/text_escape.h"

namespace vistrel::cli {

std::string Json_String(std::string_view text) {
    // Escape_Text leaves no control character and no invalid byte: only the
    // quote and the backslash remain to be escaped for JSON.
    const std::string shown = Escape_Text(text);
    std::string out;
    out.reserve(shown.size() + 2);
    out += '"';
    for (char c : shown) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void Json_Object::Key(std::string_view key) {
    if (!body_.empty()) body_ += ',';
    body_ += Json_String(key);
    body_ += ':';
}

Json_Object& Json_Object::Add(std::string_view key, std::string_view text) {
    Key(key);
    body_ += Json_String(text);
    return *this;
}

Json_Object& Json_Object::Add(std::string_view key, int64_t number) {
    Key(key);
    body_ += std::to_string(number);
    return *this;
}

Json_Object& Json_Object::Add(std::string_view key, bool flag) {
    Key(key);
    body_ += flag ? "true" : "false";
    return *this;
}

Json_Object& Json_Object::Add_Null(std::string_view key) {
    Key(key);
    body_ += "null";
    return *this;
}

Json_Object& Json_Object::Add_Raw(std::string_view key, std::string_view json) {
    Key(key);
    body_ += json;
    return *this;
}

std::string Json_Array(const std::vector<std::string>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    return out + "]";
}

}  // namespace vistrel::cli
