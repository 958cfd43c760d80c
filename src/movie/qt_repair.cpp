/*
 * Rebuilds an unfinished backup movie from its media data. QT_Repair_File maps the file, Scan
 * turns the bytes into a list of samples in file order, Fill_Writer loads that list into the
 * writer's tables, and QT_Finish_File completes the file. Once the mapping is released the list
 * stays as it is, so a shorter run of it can be loaded again when the moov does not fit. The file
 * is modified only after the mapping is gone.
 */
#include "movie/qt_repair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "media/frame_head.h"
#include "movie/qt_samples.h"
#include "movie/qt_watermark.h"

namespace vistrel {

namespace {

// The 48-byte head of every backup movie, the mdat size at 40 aside.
constexpr uint8_t kHead[kQtMdatAt] = {
    0x00, 0x00, 0x00, 0x20, 'f',  't',  'y',  'p',  'q',  't',  ' ',  ' ',  0x20, 0x05,
    0x03, 0x00, 'q',  't',  ' ',  ' ',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 'w',  'i',  'd',  'e',
};
// Text_At requires these twelve bytes right after the text, which tells a text sample from sound
// that happens to start alike.
constexpr uint8_t kTextOrig[12] = {0, 0, 0, 0x22, 'o', 'r', 'i', 'g', 0, 0, 0x04, 0x23};

enum class Kind : uint8_t { Video, Skip, Audio, Text };

// One sample found in the media data, in file order.
struct Found {
    // Offset from the start of the file, not of the media data.
    uint64_t pos = 0;
    uint32_t size = 0;
    Kind kind = Kind::Audio;
    H_File_Head_rec_H head{};  // of a video sample
    // Taken during the scan, because the bytes are no longer mapped when Fill_Writer adds it up.
    uint32_t sum = 0;          // its share of the mark's checksum
};

uint64_t End_Of(const Found& f) {
    return f.pos + f.size;
}

// The frame head kept in a video sample's trailer: as it stands, or with the
// emulation prevention bytes the writer puts before a 01 after two zeros
// taken out. `unhide` chooses; the two differ only where the head holds
// 00 00 03 01 or 00 00 01, and the caller tries both.
bool Read_Hidden_Head(const uint8_t* trailer, bool unhide, H_File_Head_rec_H& head) {
    if (get_u32be(trailer) != 2) return false;
    uint8_t bytes[kFrameHeadSize];
    uint32_t at = 4, zeros = 0;
    for (uint32_t i = 0; i < kFrameHeadSize; ++i) {
        // Keeps the look at the following byte inside the trailer, also after a byte has been left
        // out.
        if (at + 1 >= kQtTrailerSize) return false;
        // With `unhide`, 00 00 03 01 is read as 00 00 01: the 03 is stepped over and the 01
        // becomes the next head byte.
        if (unhide && zeros >= 2 && trailer[at] == 0x03 && trailer[at + 1] == 0x01) {
            ++at;
            zeros = 0;
        }
        bytes[i] = trailer[at++];
        zeros = bytes[i] == 0 ? zeros + 1 : 0;
    }
    head = Read_FHead_Rec(std::span<const uint8_t, kFrameHeadSize>(bytes, kFrameHeadSize));
    return true;
}

// The length in the head must agree with the length found in the file, which makes a chance match
// in sound data unlikely.
bool Video_Head_Fits(const H_File_Head_rec_H& head, uint32_t unit_len) {
    return check_FHead_rec(head) && FHead_Unit_Kind(head) == kUnitKindVideo &&
           FHead_Unit_Len(head) == unit_len;
}

// A whole video sample at p (`rest` bytes to the end of the data).
bool Video_At(const uint8_t* p, uint64_t rest, Found& f) {
    if (rest < 8) return false;
    const uint32_t prefix = get_u32be(p);
    // The prefix counts the unit plus 28 bytes, and the unit is a non-zero multiple of 64. A unit
    // of 128 bytes has the prefix 156 and makes a sample of 160. The sum is done in 64 bits so
    // that a huge prefix cannot wrap and pass.
    if (prefix < 64 + 28 || (prefix - 28) % 64 != 0 || uint64_t(prefix) + 4 > rest) return false;
    const uint8_t nal = p[4];
    // An H.264 NAL header has its top bit clear; types 1 and 5 are the slices of ordinary and IDR
    // pictures.
    if ((nal & 0x80) != 0 || ((nal & 0x1F) != 1 && (nal & 0x1F) != 5)) return false;
    const uint32_t size = prefix + 4;
    H_File_Head_rec_H head;
    const uint8_t* trailer = p + size - kQtTrailerSize;
    if (!(Read_Hidden_Head(trailer, false, head) && Video_Head_Fits(head, prefix - 28)) &&
        !(Read_Hidden_Head(trailer, true, head) && Video_Head_Fits(head, prefix - 28)))
        return false;
    f.size = size;
    f.kind = Kind::Video;
    f.head = head;
    return true;
}

bool Skip_At(const uint8_t* p, uint64_t rest) {
    if (rest < kQtSkipSampleSize || get_u32be(p) != kQtSkipSampleSize - 4 || p[4] != 0x41)
        return false;
    const uint32_t n = get_u16be(p + 5);
    // Sixteen values pass, 0x9A01 to 0x9BE1 in steps of 0x20: 0x9A41 is step 2, while 0x9A02 lies
    // between two steps and is refused.
    if (n < 0x9A01 || (n - 0x9A01) % 0x20 != 0 || (n - 0x9A01) / 0x20 > 15) return false;
    // Bytes 7 to 10 are not compared; from byte 11 to the end the sample must be zero.
    for (uint32_t i = 11; i < kQtSkipSampleSize; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

bool Text_At(const uint8_t* p, uint64_t rest) {
    // The text has a two-byte big-endian length in front, so its first character is at p[2]: four
    // digits and then a slash at p[6].
    if (rest < kQtTextSampleSize || p[0] != 0 || p[1] != kQtTimeTextSize) return false;
    if (std::memcmp(p + 2 + kQtTimeTextSize, kTextOrig, sizeof kTextOrig) != 0) return false;
    for (uint32_t i : {2u, 3u, 4u, 5u}) {
        if (p[i] < '0' || p[i] > '9') return false;
    }
    return p[6] == '/';
}

bool Diagnostic_At(const uint8_t* p, uint64_t rest) {
    return rest >= kQtDiagnosticRecordSize && std::memcmp(p, "pqrs", 4) == 0 &&
           std::memcmp(p + 44, "tuvw", 4) == 0;
}

// Adds little-endian words modulo 2^32 and leaves out a tail shorter than four bytes. A video
// sample has no such tail, its size being a multiple of 64 plus 32.
uint32_t Checksum_Of(const uint8_t* p, uint32_t len) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= len; i += 4) sum += get_u32le(p + i);
    return sum;
}

// Takes the samples of the media data from offset 48 up to `end`. Sound is
// what lies between two samples; what follows the last one is not kept.
void Scan(const uint8_t* data, uint64_t end, std::vector<Found>& found) {
    // `sound_from` is the end of the last sample taken. The entries therefore follow each other
    // without gaps: a sample of 160 bytes at 48 and the next one at 1008 give a sound entry of 800
    // bytes at 208.
    uint64_t p = kQtFileHeadSize, sound_from = p;
    const auto close_sound = [&](uint64_t at) {
        // Two samples side by side have no sound between them and get no empty entry.
        if (at > sound_from) {
            Found f;
            f.pos = sound_from;
            f.size = static_cast<uint32_t>(at - sound_from);
            f.kind = Kind::Audio;
            found.push_back(f);
        }
    };
    while (p < end) {
        const uint64_t rest = end - p;
        Found f;
        f.pos = p;
        if (Video_At(data + p, rest, f)) {
        } else if (Skip_At(data + p, rest)) {
            f.size = kQtSkipSampleSize;
            f.kind = Kind::Skip;
        } else if (Text_At(data + p, rest)) {
            f.size = kQtTextSampleSize;
            f.kind = Kind::Text;
        } else if (Diagnostic_At(data + p, rest)) {
            // The diagnostic block follows the media data, so the scan ends here, and sound since
            // the last sample is not taken.
            break;
        } else {
            // Sound has no marks of its own, so the search moves on one byte at a time until a
            // sample is recognised.
            ++p;
            continue;
        }
        // The sound before the sample goes into the list first, which keeps it in file order.
        close_sound(p);
        if (f.kind == Kind::Video) f.sum = Checksum_Of(data + p, f.size);
        found.push_back(f);
        p += f.size;
        sound_from = p;
    }
}

// The writer's state and tables for the first `n` samples found. False when
// they hold no picture.
bool Fill_Writer(QT_Writer& w, const std::vector<Found>& found, size_t n, const uint8_t* mark) {
    const uint8_t zeros[kQtMarkSize] = {};
    const Found* first = nullptr;
    for (size_t i = 0; i < n && first == nullptr; ++i) {
        if (found[i].kind == Kind::Video) first = &found[i];
    }
    if (first == nullptr) return false;
    // A copy, so that the pointer given to the init stays valid whatever that does to w.file_name.
    const std::string name = w.file_name;
    INet_BackUp_Init(w, name.c_str(), first->head.stamp, first->head.stamp,
                     mark != nullptr ? mark : zeros);
    QT_INF_STRUCT_H& q = w.QTI;
    // The writer's own first-key-frame step: file head, parameter sets, the
    // figures of the file and the mark's seed.
    Start_Movie_File(w, first->head);
    // The state of a file whose first picture is written; Start_Movie_File has just dealt with the
    // head.
    q.header_step = 2;
    q.stamp_corr = first->head.stamp_corr;
    bool first_picture = true;
    for (size_t i = 0; i < n; ++i) {
        const Found& f = found[i];
        switch (f.kind) {
            case Kind::Video:
            case Kind::Skip:
                // This break leaves the switch, not the loop: with the table full, later pictures
                // get no entry, but sound and text are still taken.
                if (q.frame_count >= kQtFrameMax) break;
                if (f.kind == Kind::Video) {
                    if (get_FHead_Rec_Slice(f.head) == kPictureKey && q.key_count < kQtKeyFrameMax)
                        w.KeyFrame_Buf[q.key_count++] = q.frame_count + 1;
                    q.last_stamp = f.head.stamp;
                    // As when writing, the file's first sample is not summed.
                    if (!first_picture) {
                        // The checksum is the first little-endian word of the mark and wraps
                        // modulo 2^32.
                        put_u32le(w.Watermark_Var, get_u32le(w.Watermark_Var) + f.sum);
                    }
                    first_picture = false;
                }
                w.Video_Size_Buf[q.frame_count] = f.size;
                // Fits 32 bits because the scan stops at 0xFFFFFFFF.
                w.Video_Pos_Buf[q.frame_count] = static_cast<uint32_t>(f.pos);
                ++q.frame_count;
                break;
            case Kind::Audio:
                // Leaves the last entry of the chunk table unused.
                if (q.audio_chunks + 2 > kQtAudioChunkMax) break;
                // A size is added only when it differs from the last one. If it is refused, the
                // chunk is left out of the positions and the byte count as well, so that these
                // agree.
                if (f.size != q.audio_last_chunk && add_Audio_Size_Buf(w, f.size) < 0) break;
                w.Audio_Pos_Buf[q.audio_chunks++] = static_cast<uint32_t>(f.pos);
                q.audio_bytes += f.size;
                break;
            case Kind::Text:
                if (q.text_count >= kQtTextMax) break;
                w.Text_Pos_Buf[q.text_count++] = static_cast<uint32_t>(f.pos);
                break;
        }
    }
    // The end of the media data kept; QT_Repair_File cuts the file here before finishing it.
    q.pos = End_Of(found[n - 1]);
    return true;
}

// Samples to keep so that the media data ends at most at `limit`.
size_t Samples_Up_To(const std::vector<Found>& found, size_t n, uint64_t limit) {
    while (n > 0 && End_Of(found[n - 1]) > limit) --n;
    return n;
}

bool Ends_With(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// "NAME.partial.mov" becomes "NAME.mov" when no file has that name.
std::string Complete_Name(const std::string& path) {
    constexpr const char* kPartial = ".partial.mov";
    if (!Ends_With(path, kPartial)) return path;
    const std::string complete = path.substr(0, path.size() - std::strlen(kPartial)) + ".mov";
    // link() fails when the new name exists, where rename() would replace that file. The old name
    // is removed only after the new one is in place, and on failure the file keeps its old name.
    if (::link(path.c_str(), complete.c_str()) != 0) return path;
    ::unlink(path.c_str());
    return complete;
}

// Reads the file whole; the mapping is released by the caller.
struct Mapped {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Unmaps once, at the end of the scope; `data` stays null when the mapping was not made. Do
    // not copy a Mapped, or both copies would unmap.
    ~Mapped() {
        if (data != nullptr) munmap(const_cast<uint8_t*>(data), size);
    }
};

// Returns an empty string on success, otherwise the reason.
std::string Map_File(const std::string& path, Mapped& m) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    std::string problem;
    if (fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (st.st_size < static_cast<off_t>(kQtFileHeadSize)) {
        // The minimum size also lets the caller compare the whole file head without a further
        // check.
        problem = "too short to hold a movie";
    } else {
        // The mapping stays valid after the descriptor is closed.
        void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            problem = std::strerror(errno);
        } else {
            m.data = static_cast<const uint8_t*>(p);
            m.size = static_cast<uint64_t>(st.st_size);
        }
    }
    ::close(fd);
    return problem;
}

}  // namespace

int32_t QT_Repair_File(QT_Writer& w, const std::string& path, const uint8_t* mark,
                       QT_Repair_Result& result) {
    result = QT_Repair_Result{};
    result.file = path;
    std::vector<Found> found;
    uint8_t record[kQtMarkSize] = {};
    // Copied because `mark` may point into the writer, whose mark is rewritten on each attempt.
    if (mark != nullptr) std::memcpy(record, mark, kQtMarkSize);
    {
        // The block ends the mapping before the file is truncated; touching mapped pages past a
        // file's new end raises SIGBUS.
        Mapped m;
        if (std::string problem = Map_File(path, m); !problem.empty()) {
            result.problem = problem;
            return -1;
        }
        if (std::memcmp(m.data, kHead, sizeof kHead) != 0 ||
            std::memcmp(m.data + kQtMdatAt + 4, "mdat", 4) != 0) {
            result.problem = "not a backup movie of this client";
            return -1;
        }
        const uint32_t mdat_len = get_u32be(m.data + kQtMdatAt);
        // A length of 0 means the mdat was never closed. With a length of 1000 the next atom
        // starts at 1040 and its type at 1044, so the file needs at least 1048 bytes for the
        // comparison.
        if (mdat_len != 0 && uint64_t(kQtMdatAt) + mdat_len + 8 <= m.size &&
            std::memcmp(m.data + kQtMdatAt + mdat_len + 4, "moov", 4) == 0) {
            result.complete_already = true;
            // Returns before the writer is touched, so its state and tables are still those of the
            // caller.
            return 0;
        }
        // The tables hold 32-bit positions; data beyond that range is not scanned and counts as
        // cut.
        const uint64_t end = std::min<uint64_t>(m.size, 0xFFFFFFFFull);
        Scan(m.data, end, found);
        while (!found.empty() && found.back().kind == Kind::Audio) found.pop_back();
        const uint64_t kept = found.empty() ? kQtFileHeadSize : End_Of(found.back());
        result.cut_bytes = m.size - kept;
    }
    // Must come before Fill_Writer, which takes the name from the writer.
    w.file_name = path;
    size_t n = found.size();
    // No room for the moov (a full disk or a size limit): the last samples
    // give way to it, a little more each time.
    for (int attempt = 0; attempt < 12; ++attempt) {
        // Each attempt fills the tables afresh from the first n samples, since the failed one has
        // left its own state in the writer.
        if (n == 0 || !Fill_Writer(w, found, n, mark != nullptr ? record : nullptr)) {
            result.problem = "it holds no whole picture";
            return -1;
        }
        const uint64_t end = w.QTI.pos;
        // Removes the tail that is not kept and, on later attempts, whatever the failed finish had
        // appended.
        if (::truncate(path.c_str(), static_cast<off_t>(end)) != 0) {
            result.problem = std::strerror(errno);
            return -1;
        }
        if (QT_Finish_File(w) == 0 && w.write_failed == 0) {
            // Adds the samples given up for the moov to the tail cut by the scan: 500 bytes of
            // tail and 700 of samples make 1200.
            result.cut_bytes += End_Of(found.back()) - end;
            break;
        }
        const int error = w.write_errno;
        // Giving up samples helps only against a lack of room. Any other error, such as EIO, ends
        // the repair with the file cut back to its media data.
        if (error != ENOSPC && error != EFBIG && error != EDQUOT) {
            result.problem = std::strerror(error);
            ::truncate(path.c_str(), static_cast<off_t>(end));
            return -1;
        }
        std::vector<uint8_t> moov;
        // Built here only to learn its size.
        QT_Build_moov(w, moov);
        const uint64_t need = moov.size() + kQtDiagnosticSize + kQtMarkSize + kQtPadUnit;
        // The room doubles with each attempt and is taken from the current end: a need of 100,000
        // bytes asks for 100,000 first, then 200,000, then 400,000. If it reaches the end itself,
        // no sample is left and the next attempt reports that.
        const uint64_t room = need << attempt;
        n = Samples_Up_To(found, n, end > room ? end - room : 0);
        // The last attempt must return here, because leaving the loop leads to the success path.
        if (attempt == 11) {
            result.problem = std::strerror(error);
            ::truncate(path.c_str(), static_cast<off_t>(end));
            return -1;
        }
    }
    const QT_INF_STRUCT_H& q = w.QTI;
    result.video_samples = q.frame_count;
    result.first_stamp = q.first_stamp;
    result.last_stamp = q.last_stamp;
    result.stamp_corr = q.stamp_corr;
    result.audio_bytes = q.audio_bytes;
    result.text_samples = q.text_count;
    // Done last, so that only a finished file gets the name without ".partial".
    result.file = Complete_Name(path);
    return 0;
}

}  // namespace vistrel
