/*
 * Keeps the setup records in memory and mirrors them to a text file. Load checks the file's lines
 * and fills the records; Store replaces one record and has Save rewrite the whole file, including
 * the lines of a section registered through Keep_Section. That registration has to come before
 * Load, which otherwise parses the section's lines as records. Mail_Test_Line works apart from the
 * store and turns an e-mail record into a log line.
 */
#include "sim/setup_store.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/records.h"

namespace vistrel::sim {

namespace {

const std::vector<uint8_t> kNoRecord;

// Entry i is the type Save writes for records_[i], so the order must agree with
// Setup_Record_Index, by which Load and Store find the slot.
constexpr uint32_t kTypes[] = {1, 2, 4, 8, 16};

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool Unhex(const std::string& text, std::vector<uint8_t>* out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The NUL-terminated texts of an e-mail record from byte 2, up to twelve.
std::vector<std::string> Mail_Texts(const std::vector<uint8_t>& r) {
    std::vector<std::string> texts;
    size_t at = 2;
    // Byte 254 ends the text area, since Mail_Test_Line reads the test number there; a text with
    // no NUL before it is dropped. Empty texts keep their place in the list: the bytes 'a', 0, 0,
    // 'b', 0 give "a", "" and "b", so the fixed positions used by the caller hold.
    while (texts.size() < 12 && at < 254) {
        const auto* p = reinterpret_cast<const char*>(r.data() + at);
        const size_t n = strnlen(p, 254 - at);
        if (at + n >= 254) break;
        texts.emplace_back(p, n);
        at += n + 1;
    }
    return texts;
}

}  // namespace

SetupStore::SetupStore() {
    for (size_t i = 0; i < records_.size(); ++i)
        records_[i].assign(Setup_Record_Length(kTypes[i]), 0);
    records_[0][0] = 9;  // bitrate level 9, as a recorder ships
}

bool SetupStore::Load(const std::string& path, std::string* why) {
    // Set before the file is opened, so that Save has a place to write even when the file does not
    // exist yet.
    path_ = path;
    std::ifstream in(path);
    if (!in) return true;  // nothing kept yet
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        // The space is part of the match, so a longer word that merely starts with the key is not
        // taken for the section.
        if (!section_key_.empty() && line.rfind(section_key_ + ' ', 0) == 0) {
            std::string fault;
            if (!section_read_(line.substr(section_key_.size() + 1), &fault)) {
                *why = path + ":" + std::to_string(n) + ": " + fault;
                return false;
            }
            continue;
        }
        std::istringstream words(line);
        uint32_t type = 0;
        std::string hex;
        std::vector<uint8_t> bytes;
        const int idx = (words >> type >> hex) ? Setup_Record_Index(type) : -1;
        if (idx < 0 || !Unhex(hex, &bytes) || bytes.size() != Setup_Record_Length(type)) {
            *why = path + ":" + std::to_string(n) + ": expected TYPE and the record's bytes in hex";
            return false;
        }
        records_[static_cast<size_t>(idx)] = bytes;
    }
    return true;
}

const std::vector<uint8_t>& SetupStore::Record(uint32_t type) const {
    const int idx = Setup_Record_Index(type);
    return idx < 0 ? kNoRecord : records_[static_cast<size_t>(idx)];
}

bool SetupStore::Store(uint32_t type, const uint8_t* data, size_t n) {
    const int idx = Setup_Record_Index(type);
    if (idx < 0 || n != Setup_Record_Length(type)) return false;
    // The new bytes stay in memory even when Save fails, so false does not always mean that the
    // record is unchanged.
    records_[static_cast<size_t>(idx)].assign(data, data + n);
    return Save();
}

void SetupStore::Keep_Section(std::string key, Section_Reader read, Section_Writer write) {
    section_key_ = std::move(key);
    section_read_ = std::move(read);
    section_write_ = std::move(write);
}

bool SetupStore::Save() const {
    // Without a path the settings live in memory alone, and that counts as success.
    if (path_.empty()) return true;
    // Written beside the file and renamed over it, so that a crash leaves
    // the old settings or the new ones, never half of them.
    const std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (size_t i = 0; i < records_.size(); ++i)
            out << kTypes[i] << ' ' << Hex(records_[i]) << '\n';
        if (section_write_) section_write_(out, section_key_);
        // Flushed here so that a write error is seen before the rename; the end of the block then
        // closes the stream.
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path_.c_str()) == 0;
}

std::string Mail_Test_Line(const std::vector<uint8_t>& r) {
    if (r.size() != 256 || r[0] != 0x14 || r[1] != 0x10) return {};
    const std::vector<std::string> t = Mail_Texts(r);
    // A record may hold fewer texts than the positions asked for below; the absent ones read as
    // empty.
    auto text = [&t](size_t i) { return i < t.size() ? t[i] : std::string(); };
    std::string to;
    for (size_t i = 7; i <= 9; ++i) {
        if (text(i).empty()) continue;
        if (!to.empty()) to += ", ";
        to += text(i);
    }
    return "mail test requested: to " + (to.empty() ? std::string("nobody") : to) + " from " +
           text(6) + " via " + text(1) + ":" + (text(2).empty() ? std::string("25") : text(2)) +
           ", test " + std::to_string(r[254]);
}

}  // namespace vistrel::sim
