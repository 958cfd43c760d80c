// Fuzz target for the movie writer's input side: the unit groups a backup
// download hands it, as they came from the recorder (frame heads with any
// lengths, unit counts, kinds, stamps and picture sizes), written into a real
// file as the download writes them (fit check, then the write; a full file is
// finished and the next one opened at a key frame), and every file finished
// with its moov at the end.
//
// An input: two bytes (little-endian) with the seconds the backup lasts, one
// byte whose bit 0 sets the audio offset 0x80, then unit groups, each a
// four-byte length (little-endian, cut to what is left) and that many bytes.
// Each group lies in a buffer of exactly its length, so that a byte read or
// written past it is caught.
//
// Besides the sanitizers, the target checks that the writer never counts
// more samples than its tables hold and that the file ends where the writer
// says it does.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/bytes.h"
#include "media/frame_head.h"
#include "movie/qt_format.h"
#include "movie/qt_samples.h"

namespace {

using namespace vistrel;

constexpr uint32_t kStart = 826'000'000;  // the seeds' recording starts here
constexpr size_t kSettingsSize = 3;
constexpr size_t kLengthSize = 4;
constexpr uint8_t kOffsetAudio = 0x01;

// A file of the writer's, in a folder of the process's own.
class Movie_File {
public:
    Movie_File() {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "vistrel-movie-fuzz-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/backup.mov";
    }
    ~Movie_File() {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    Movie_File(const Movie_File&) = delete;
    Movie_File& operator=(const Movie_File&) = delete;

    // Creates the file empty, as the download does before the writer starts.
    const char* Create() {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fclose(f);
        return path_.c_str();
    }
    uint64_t Size() const {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(path_, error);
        return error ? 0 : size;
    }

private:
    std::string dir_;
    std::string path_;
};

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "movie writer: %s\n", what);
    std::abort();
}

// The writer's counts stay within its tables; what it wrote is in the file.
void Check_Writer(const QT_Writer& w, const Movie_File& file) {
    const QT_INF_STRUCT_H& q = w.QTI;
    Check(q.key_count <= kQtKeyFrameMax, "more key frames than the table holds");
    Check(q.frame_count <= kQtFrameMax, "more video samples than the table holds");
    Check(q.audio_chunks <= kQtAudioChunkMax, "more audio chunks than the table holds");
    Check(q.audio_entries <= kQtAudioTableMax, "more audio entries than the table holds");
    Check(q.text_count <= kQtTextMax, "more text samples than the table holds");
    Check(q.frame_num < 16, "frame_num past 15");
    Check(w.write_failed != 0 || q.header_step == 0 || file.Size() == q.pos,
          "the file does not end at the write position");
}

void Finish(QT_Writer& w, const Movie_File& file) {
    QT_Finish_File(w);
    Check(w.write_failed == 0, "a write failed");
    Check(w.QTI.header_step < 2 || file.Size() % kQtPadUnit == 0,
          "a finished file is not padded to 512 bytes");
}

void Open(QT_Writer& w, Movie_File& file, uint32_t end, uint32_t audio_offset) {
    INet_BackUp_Init(w, file.Create(), kStart, end, nullptr);
    w.Audio_Offset = audio_offset;
}

bool Key_Video(const H_File_Head_rec_H& head) {
    return FHead_Unit_Kind(head) == kUnitKindVideo && get_FHead_Rec_Slice(head) == kPictureKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsSize) return 0;
    static Movie_File file;
    static QT_Writer* writer = new QT_Writer;  // its tables are allocated once, as the client's
    QT_Writer& w = *writer;
    const uint32_t end = kStart + get_u16le(data);
    const uint32_t audio_offset = (data[2] & kOffsetAudio) != 0 ? 0x80 : 0;
    data += kSettingsSize;
    size -= kSettingsSize;
    Open(w, file, end, audio_offset);

    while (size >= kLengthSize) {
        const size_t len = std::min<size_t>(get_u32le(data), size - kLengthSize);
        const std::unique_ptr<uint8_t[]> group(new uint8_t[len == 0 ? 1 : len]);
        std::memcpy(group.get(), data + kLengthSize, len);
        data += kLengthSize + len;
        size -= kLengthSize + len;
        if (len >= kFrameHeadSize) {
            const H_File_Head_rec_H head = Read_FHead_Rec(
                std::span<const uint8_t, kFrameHeadSize>(group.get(), kFrameHeadSize));
            const int32_t fit = check_file_size_one(w, head);
            if (fit < 0) break;  // the tables are full or the backup is over
            if (fit > 0) {
                if (!Key_Video(head)) continue;  // a new file starts at a key frame
                Finish(w, file);
                Open(w, file, end, audio_offset);
            }
        }
        const int32_t r = Frame_Data_Adjust(w, group.get(), static_cast<uint32_t>(len));
        Check_Writer(w, file);
        if (r == 0) break;  // the backup end has been passed
    }
    Finish(w, file);
    return 0;
}
