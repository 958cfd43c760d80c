// The recorder's settings: the five setup records (bitrate, PPPoE, dynamic
// DNS, e-mail, second e-mail) as the recorder keeps them, optionally kept in
// a file so that a restarted recorder still has them. The file holds one
// line per record, "TYPE HEX-BYTES"; like a real recorder's flash it holds
// the credentials the client set, so it belongs to the recorder alone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vistrel::sim {

class SetupStore {
public:
    SetupStore();  // bitrate level 9, the others all zero

    // Takes the records from `path` and saves every later change there. A
    // missing file keeps the defaults (it is written at the first change).
    bool Load(const std::string& path, std::string* why);

    // The record of setup type 1, 2, 4, 8 or 16; empty for another type.
    const std::vector<uint8_t>& Record(uint32_t type) const;
    // Replaces a whole record (n must be its length) and saves it.
    bool Store(uint32_t type, const uint8_t* data, size_t n);

    // Keeps another part of the recorder's settings in the same file, as
    // lines that begin with `key`: Load hands the rest of each such line to
    // `read` (false with a reason refuses the file), Save has `write` put
    // all of them (with the key in front). Set before Load.
    using Section_Reader = std::function<bool(const std::string& rest, std::string* why)>;
    using Section_Writer = std::function<void(std::ostream& out, const std::string& key)>;
    void Keep_Section(std::string key, Section_Reader read, Section_Writer write);
    // Writes the file (when there is one); false when it could not be written.
    bool Save() const;

private:
    std::array<std::vector<uint8_t>, 5> records_;
    std::string path_;
    std::string section_key_;
    Section_Reader section_read_;
    Section_Writer section_write_;
};

// The log line of an e-mail record that is a test request ("mail test
// requested: to ... via SERVER:PORT, test N"), empty for any other record.
// The user name and password are left out.
std::string Mail_Test_Line(const std::vector<uint8_t>& record);

}  // namespace vistrel::sim
