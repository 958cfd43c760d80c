/*
 * Turns a Skin_File into the bytes of a skin file and back. Write_Skin runs Check_Format first,
 * writes the header width and the pixels, then builds the resource block in a local buffer and
 * copies it over the left part of the first 22 rows. Read_Skin gathers the block from those rows
 * again before decoding its records. The write and read helpers come in pairs with the same byte
 * offsets, so a field moved in one must move in the other.
 */
#include "skin_format.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"

namespace vistrel::skinart {

namespace {

// Negative values are stored in two's complement: -252 becomes 0xFF04, and the cast in Get_I16
// turns it back into -252.
void Put_I16(uint8_t* p, int16_t v) {
    put_u16le(p, uint16_t(v));
}
int16_t Get_I16(const uint8_t* p) {
    return int16_t(get_u16le(p));
}

// Record names are NUL-terminated inside their 16 bytes; variable names may
// fill all 16 ("IE_percentage#SD" does), which the engine reads whole.
void Put_Name(uint8_t* p, const std::string& s, size_t most = kNameBytes - 1) {
    // Clearing the field first pads short names and, at the default limit of 15, leaves a
    // terminator. A longer name would be cut here without notice, so Check_Format must refuse it
    // beforehand.
    std::memset(p, 0, kNameBytes);
    std::memcpy(p, s.data(), std::min(s.size(), most));
}
std::string Get_Name(const uint8_t* p) {
    // One byte longer than the field, to leave room for a terminator after a full 16-byte variable
    // name.
    char text[kNameBytes + 1] = {};
    copy_text_field(text, sizeof text, p, kNameBytes);
    return text;
}

bool Name_Fits(const std::string& name, const char* what, const std::string& owner,
               std::string& error, size_t most = kNameBytes - 1) {
    if (name.size() <= most) return true;
    error = std::string(what) + " \"" + name + "\" of " + owner + " is longer than " +
            std::to_string(most) + " characters";
    return false;
}

// Fills the first 36 of the record's 100 bytes; the others stay zero from Write_Skin's cleared
// block.
void Write_Image(uint8_t* p, const Image_Record& m) {
    Put_Name(p, m.name);
    Put_I16(p + 16, m.cell_width);
    Put_I16(p + 18, m.cell_height);
    Put_I16(p + 20, m.sheet_x);
    Put_I16(p + 22, m.sheet_y);
    Put_I16(p + 24, m.sheet_columns);
    Put_I16(p + 26, m.sheet_rows);
    Put_I16(p + 28, m.step);
    Put_I16(p + 30, m.type);
    Put_I16(p + 32, m.group);
    Put_I16(p + 34, m.click_level);
}

Image_Record Read_Image(const uint8_t* p) {
    Image_Record m;
    m.name = Get_Name(p);
    m.cell_width = Get_I16(p + 16);
    m.cell_height = Get_I16(p + 18);
    m.sheet_x = Get_I16(p + 20);
    m.sheet_y = Get_I16(p + 22);
    m.sheet_columns = Get_I16(p + 24);
    m.sheet_rows = Get_I16(p + 26);
    m.step = Get_I16(p + 28);
    m.type = Get_I16(p + 30);
    m.group = Get_I16(p + 32);
    m.click_level = Get_I16(p + 34);
    return m;
}

// Bytes 100 to 129 are left at zero. The 32 extra bytes from 132 end exactly at the record's 164,
// so a longer field would run into the next key.
void Write_Key(uint8_t* p, const Key_Record& k) {
    Put_Name(p, k.name);
    Put_Name(p + 16, k.image);
    Put_Name(p + 32, k.parent);
    Put_I16(p + 48, k.x);
    Put_I16(p + 50, k.y);
    Put_I16(p + 52, k.instances);
    Put_I16(p + 54, k.orientation);
    Put_I16(p + 56, k.layout);
    Put_I16(p + 58, k.radius);
    Put_I16(p + 60, k.gap_x);
    Put_I16(p + 62, k.gap_y);
    p[64] = uint8_t(k.grid_columns);
    p[65] = uint8_t(k.grid_offset);
    Put_I16(p + 66, k.number_base);
    Put_Name(p + 68, k.input, kVariableNameBytes);
    Put_Name(p + 84, k.output, kVariableNameBytes);
    Put_I16(p + 130, k.hidden);
    std::memcpy(p + 132, k.extra, sizeof k.extra);
}

Key_Record Read_Key(const uint8_t* p) {
    Key_Record k;
    k.name = Get_Name(p);
    k.image = Get_Name(p + 16);
    k.parent = Get_Name(p + 32);
    k.x = Get_I16(p + 48);
    k.y = Get_I16(p + 50);
    k.instances = Get_I16(p + 52);
    k.orientation = Get_I16(p + 54);
    k.layout = Get_I16(p + 56);
    k.radius = Get_I16(p + 58);
    k.gap_x = Get_I16(p + 60);
    k.gap_y = Get_I16(p + 62);
    k.grid_columns = int8_t(p[64]);
    k.grid_offset = int8_t(p[65]);
    k.number_base = Get_I16(p + 66);
    k.input = Get_Name(p + 68);
    k.output = Get_Name(p + 84);
    k.hidden = Get_I16(p + 130);
    std::memcpy(k.extra, p + 132, sizeof k.extra);
    return k;
}

}  // namespace

// The order counts: width and rows are known to be positive before they are cast to size_t and
// multiplied. An empty key list passes, an empty image list does not.
bool Check_Format(const Skin_File& s, std::string& error) {
    if (s.images.empty()) return error = "the skin has no image records", false;
    if (s.images.size() > size_t(kMaxImages))
        return error = std::to_string(s.images.size()) +
                       " image records; the format holds at most " + std::to_string(kMaxImages),
               false;
    if (s.keys.size() > size_t(kMaxKeys))
        return error = std::to_string(s.keys.size()) + " key records; the format holds at most " +
                       std::to_string(kMaxKeys),
               false;
    // The header stores half the width in 16 bits, hence the even width and a maximum of 131,070.
    // At 512 pixels a row is 1,024 bytes, exactly one row of the block.
    if (s.width < kMinPictureWidth || s.width % 2 != 0 || s.width / 2 > 0xFFFF)
        return error = "picture width " + std::to_string(s.width) + " must be even and at least " +
                       std::to_string(kMinPictureWidth) +
                       " pixels, so the resource block fits its first rows",
               false;
    if (s.rows < kResourceRows)
        return error = "picture has " + std::to_string(s.rows) +
                       " rows; the resource block needs " + std::to_string(kResourceRows),
               false;
    if (s.pixels.size() != size_t(s.width) * size_t(s.rows))
        return error = "pixel count does not match width x rows", false;
    // At width 1024 a row takes 2,048 bytes: 1,023 rows fit, while 1,024 rows make 2,097,168
    // bytes, over the limit by the 16 header bytes.
    const size_t bytes = kHeaderBytes + size_t(s.width) * 2 * size_t(s.rows);
    if (bytes > kMaxFileBytes)
        return error = "file would be " + std::to_string(bytes) + " bytes; the skin buffer holds " +
                       std::to_string(kMaxFileBytes),
               false;
    for (const Image_Record& m : s.images)
        if (!Name_Fits(m.name, "image name", "image \"" + m.name + "\"", error)) return false;
    for (const Key_Record& k : s.keys) {
        const std::string owner = "key \"" + k.name + "\"";
        if (!Name_Fits(k.name, "key name", owner, error) ||
            !Name_Fits(k.image, "image name", owner, error) ||
            !Name_Fits(k.parent, "parent name", owner, error) ||
            !Name_Fits(k.input, "input name", owner, error, kVariableNameBytes) ||
            !Name_Fits(k.output, "output name", owner, error, kVariableNameBytes))
            return false;
    }
    return true;
}

bool Write_Skin(const Skin_File& s, std::vector<uint8_t>& out, std::string& error) {
    if (!Check_Format(s, error)) return false;
    const size_t stride = size_t(s.width) * 2;
    out.assign(kHeaderBytes + stride * size_t(s.rows), 0);
    put_u16le(out.data() + 2, uint16_t(s.width / 2));
    uint8_t* pixels = out.data() + kHeaderBytes;
    for (size_t i = 0; i < s.pixels.size(); ++i) put_u16le(pixels + 2 * i, s.pixels[i]);

    // Built in one piece because records cross the 1,024-byte rows: image record 9, counted from
    // 0, spans bytes 1,000 to 1,099. It is copied after the pixels, so it replaces any art in that
    // area.
    uint8_t block[kResourceBytes] = {};
    put_u16le(block + 8, uint16_t(s.images.size()));
    put_u16le(block + 10, uint16_t(s.keys.size()));
    for (size_t i = 0; i < s.images.size(); ++i)
        Write_Image(block + kImageRecordsAt + i * kImageRecordBytes, s.images[i]);
    for (size_t i = 0; i < s.keys.size(); ++i)
        Write_Key(block + kKeyRecordsAt + i * kKeyRecordBytes, s.keys[i]);
    // The block is the first 1,024 bytes of each of the first 22 rows.
    for (int r = 0; r < kResourceRows; ++r)
        std::memcpy(pixels + size_t(r) * stride, block + r * kResourceRowBytes, kResourceRowBytes);
    return true;
}

bool Read_Skin(const std::vector<uint8_t>& bytes, Skin_File& s, std::string& error) {
    if (bytes.size() > kMaxFileBytes) return error = "file larger than the skin buffer", false;
    if (bytes.size() < size_t(kHeaderBytes)) return error = "file shorter than its header", false;
    // From here on a failure leaves s partly filled; the two checks above leave it untouched.
    s = Skin_File{};
    s.width = 2 * get_u16le(bytes.data() + 2);
    if (s.width < kMinPictureWidth) return error = "picture narrower than 512 pixels", false;
    const size_t stride = size_t(s.width) * 2;
    // The division drops an incomplete last row, so leftover bytes are ignored and not an error.
    s.rows = int((bytes.size() - kHeaderBytes) / stride);
    if (s.rows < kResourceRows) return error = "file shorter than its 22 resource rows", false;
    const uint8_t* pixels = bytes.data() + kHeaderBytes;
    s.pixels.resize(size_t(s.width) * size_t(s.rows));
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = get_u16le(pixels + 2 * i);

    uint8_t block[kResourceBytes];
    for (int r = 0; r < kResourceRows; ++r)
        std::memcpy(block + r * kResourceRowBytes, pixels + size_t(r) * stride, kResourceRowBytes);
    // Read as signed, so a stored 0xFFFF becomes -1 and is refused. The limits must hold before
    // the loops below, which use the counts to index the local block.
    const int images = Get_I16(block + 8), keys = Get_I16(block + 10);
    if (images < 0 || images > kMaxImages || keys < 0 || keys > kMaxKeys)
        return error = "record counts outside the format", false;
    for (int i = 0; i < images; ++i)
        s.images.push_back(Read_Image(block + kImageRecordsAt + i * kImageRecordBytes));
    for (int i = 0; i < keys; ++i)
        s.keys.push_back(Read_Key(block + kKeyRecordsAt + i * kKeyRecordBytes));
    return true;
}

}  // namespace vistrel::skinart
