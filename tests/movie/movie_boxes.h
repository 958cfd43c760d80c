// A reader of QuickTime atoms for the tests, written apart from the writer:
// it walks the tree by the sizes the file gives, so a size or a nesting the
// writer got wrong shows as a missing atom, and reads the fields players
// read by their offsets in the atom.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel::testing {

struct Box {
    std::string type;
    size_t at = 0;    // offset of the atom's head in the bytes
    size_t size = 0;  // head included
    bool valid() const { return size >= 8; }
};

class Boxes {
public:
    explicit Boxes(const std::vector<uint8_t>& bytes) : b_(bytes) {}

    uint32_t u32(size_t at) const {
        if (at + 4 > b_.size()) return 0;
        return uint32_t(b_[at]) << 24 | uint32_t(b_[at + 1]) << 16 | uint32_t(b_[at + 2]) << 8 |
               b_[at + 3];
    }
    uint32_t u16(size_t at) const {
        if (at + 2 > b_.size()) return 0;
        return uint32_t(b_[at]) << 8 | b_[at + 1];
    }
    uint8_t u8(size_t at) const { return at < b_.size() ? b_[at] : 0; }
    std::vector<uint8_t> bytes(size_t at, size_t n) const {
        if (at + n > b_.size()) return {};
        return std::vector<uint8_t>(b_.begin() + long(at), b_.begin() + long(at + n));
    }

    // The children of the atoms that hold only atoms, from `from` to `to`.
    std::vector<Box> Children(size_t from, size_t to) const {
        std::vector<Box> out;
        size_t at = from;
        while (at + 8 <= to) {
            Box x;
            x.at = at;
            x.size = u32(at);
            x.type.assign(reinterpret_cast<const char*>(b_.data() + at + 4), 4);
            if (x.size < 8 || at + x.size > to) break;
            out.push_back(x);
            at += x.size;
        }
        return out;
    }
    std::vector<Box> Children(const Box& parent) const {
        return Children(parent.at + 8 + Skip(parent.type), parent.at + parent.size);
    }
    // The n-th child of type `type` (0-based), or an invalid box.
    Box Child(const Box& parent, const char* type, int n = 0) const {
        for (const Box& c : Children(parent)) {
            if (c.type == type && n-- == 0) return c;
        }
        return {};
    }
    // The top-level atom of type `type`.
    Box Top(const char* type) const {
        for (const Box& c : Children(0, b_.size())) {
            if (c.type == type) return c;
        }
        return {};
    }
    // An atom by its path below `from`, "mdia/minf/stbl/stsd".
    Box Path(Box from, const std::string& path) const {
        size_t begin = 0;
        while (from.valid() && begin < path.size()) {
            size_t end = path.find('/', begin);
            if (end == std::string::npos) end = path.size();
            from = Child(from, path.substr(begin, end - begin).c_str());
            begin = end + 1;
        }
        return from;
    }

private:
    // Bytes before the children: the sample descriptions' and stsd's own
    // fields.
    static size_t Skip(const std::string& type) {
        if (type == "stsd") return 8;
        if (type == "avc1") return 78;
        return 0;
    }
    const std::vector<uint8_t>& b_;
};

}  // namespace vistrel::testing
