/*
 * Carries one movie file from reset to finish. INet_BackUp_Init clears the state,
 * check_file_size_one judges a unit group before it is written, Make_QT_Data_Header lays down the
 * file head, and QT_Finish_File appends the closing parts and patches the mdat size. Writes pass
 * through INet_BackUp_File_Write, where a first failure blocks those that follow until the next
 * reset. QTI.pos is the shared append position, and the work buffer is reused for one block at a
 * time.
 */
#include "movie/qt_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/qt_samples.h"
#include "movie/qt_watermark.h"

namespace vistrel {

namespace {

// Files of 32-bit chunk offsets: a new file is started well before 4 GiB.
constexpr uint64_t kQtFileBytesMax = 0xE0000000ull;

// The last eight bytes are the mdat head at offset 40; its size stays zero until QT_Finish_File
// knows the length.
constexpr uint8_t kFileHead[kQtFileHeadSize] = {
    0x00, 0x00, 0x00, 0x20, 'f',  't',  'y',  'p',  'q',  't',  ' ',  ' ',  0x20, 0x05, 0x03, 0x00,
    'q',  't',  ' ',  ' ',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x08, 'w',  'i',  'd',  'e',  0x00, 0x00, 0x00, 0x00, 'm',  'd',  'a',  't',
};

uint32_t Frames_Per_Second(const QT_INF_STRUCT_H& q) {
    return q.frame_25 ? 25 : 30;
}

void Note_Diagnostic(QT_INF_STRUCT_H& q, uint32_t code, uint32_t a, uint32_t b) {
    q.diag[0] = code;
    q.diag[1] = a;
    q.diag[2] = b;
    q.diag[3] = 0;
    q.diag[4] = 0;
    q.diag[5] = 1;
}

}  // namespace

QT_Writer::QT_Writer()
    : KeyFrame_Buf(kQtKeyFrameMax),
      Video_Size_Buf(kQtFrameMax),
      Video_Pos_Buf(kQtFrameMax),
      Audio_Size_Buf(kQtAudioTableMax),
      Audio_Pos_Buf(kQtAudioChunkMax),
      Text_Pos_Buf(kQtTextMax) {
    // Room for the largest moov: every table full, plus the atoms around them.
    work.reserve(size_t(kQtFrameMax) * 8 + kQtKeyFrameMax * 4 + kQtAudioChunkMax * 4 +
                 kQtAudioTableMax * 12 + kQtTextMax * 4 + 8192);
    RSA_init(RSA_Var, Watermark_Key{});
}

void INet_BackUp_Init(QT_Writer& w, const char* file_name, uint32_t start, uint32_t end,
                      const uint8_t* watermark) {
    // Zeroing the counts is enough to empty the sample tables, which keep their memory and old
    // entries. Audio_Offset and RSA_Var lie outside QTI and carry over to the next file.
    w.QTI = QT_INF_STRUCT_H{};
    w.QTI.start_stamp = start;
    w.QTI.end_stamp = end;
    w.file_name = file_name ? file_name : "";
    w.write_failed = 0;
    w.write_errno = 0;
    if (watermark != nullptr) {
        std::memcpy(w.Watermark_Var, watermark, kQtMarkSize);
    } else {
        std::memset(w.Watermark_Var, 0, kQtMarkSize);
    }
}

void INet_Backup_Time_Adject(QT_Writer& w, uint32_t correction) {
    w.QTI.start_stamp -= correction;
    w.QTI.end_stamp -= correction;
}

void QT_Note_Diagnostic(QT_Writer& w, uint32_t code, uint32_t a, uint32_t b) {
    Note_Diagnostic(w.QTI, code, a, b);
}

int32_t check_file_size_one(QT_Writer& w, const H_File_Head_rec_H& head) {
    QT_INF_STRUCT_H& q = w.QTI;
    // The room checks count the whole group, as if each unit took an entry in every table. With
    // 4090 key frames noted, a group of 5 still fits (4095), a group of 6 does not.
    const uint32_t g = FHead_Further_Units(head) + 1;
    if (FHead_Unit_Kind(head) == kUnitKindVideo) {
        // Order is h1, h2, v1, v2. The moov scales the picture vertically by v1 / h1, so aspect 2
        // gives 2 / 1 = 2 and aspect 3 gives 2 / 2 = 1.
        uint32_t factors[4] = {1, 1, 1, 1};
        switch (FHead_Aspect(head)) {
            case 3:
                factors[0] = 2, factors[1] = 1, factors[2] = 2, factors[3] = 1;
                break;
            case 2:
                factors[0] = 1, factors[1] = 1, factors[2] = 2, factors[3] = 1;
                break;
            default:
                break;
        }
        // The first video head fixes the factors for the file; a later difference is only noted
        // and does not refuse the group.
        if (!q.aspect_set) {
            std::memcpy(q.aspect, factors, sizeof factors);
            q.aspect_set = 1;
        } else {
            for (uint32_t k = 0; k < 4; ++k) {
                if (factors[k] != q.aspect[k]) {
                    Note_Diagnostic(q, kQtDiagAspect + k, factors[k], q.aspect[k]);
                }
            }
        }
    }
    bool full = false;
    if (q.key_count + g > kQtKeyFrameMax - 1) {
        Note_Diagnostic(q, kQtDiagKeyFrames, q.key_count, kQtKeyFrameMax);
        full = true;
    }
    if (q.frame_count + g > kQtFrameMax - 1) {
        Note_Diagnostic(q, kQtDiagFrames, q.frame_count, kQtFrameMax);
        full = true;
    }
    if (q.text_count + g > kQtTextMax - 1) {
        Note_Diagnostic(q, kQtDiagText, q.text_count, kQtTextMax);
        full = true;
    }
    if (head.stamp > q.end_stamp + kQtEndGrace) {
        Note_Diagnostic(q, kQtDiagPastEnd, head.stamp, q.end_stamp + kQtEndGrace);
        full = true;
    }
    // Tested before the checks that return 1, so a full table or a unit past the end stops the
    // download instead of opening another file. When several limits are hit, the diagnostic keeps
    // the last one noted.
    if (full) return -1;
    // 1200 s is 30000 frames at 25 a second or 36000 at 30, both well inside the frame table.
    if (q.frame_count / Frames_Per_Second(q) >= kQtFileSeconds) return 1;
    // A gap filled with skip samples counts toward the 1 200 s as well: a
    // frame whose gap would take the file past them starts the next file,
    // which then begins with the first picture after the gap.
    if (FHead_Unit_Kind(head) == kUnitKindVideo &&
        uint64_t(q.frame_count) + Skip_Frames_Due(q, head.stamp, FHead_Frame_No(head)) + 1 >
            uint64_t(kQtFileSeconds) * Frames_Per_Second(q))
        return 1;
    if (q.pos >= kQtFileBytesMax) return 1;
    return 0;
}

void Make_QT_Data_Header(QT_Writer& w, const H_File_Head_rec_H& head) {
    QT_INF_STRUCT_H& q = w.QTI;
    q.pos = 0;
    add_QTSB_two(w, kFileHead, kQtFileHeadSize);
    q.mdat_pos = kQtMdatAt;
    q.header_step = 1;
    uint8_t* mark = w.Watermark_Var;
    // The seed is copied into the first two words and the picture's details into the next four
    // bytes. This has to precede Watermark_Checksum, which works on the record when the moov is
    // written.
    const uint32_t seed = get_u32le(mark + 4 * kWatermarkSeedWord);
    put_u32le(mark, seed);
    put_u32le(mark + 4, seed);
    mark[8] = static_cast<uint8_t>(FHead_Mark_Byte(head));
    mark[9] = static_cast<uint8_t>(FHead_Camera(head));
    mark[10] = head.height_mb;
    mark[11] = head.width_mb;
}

uint32_t Get_QT_Data_Lens(QT_Writer& w) {
    QT_INF_STRUCT_H& q = w.QTI;
    w.work.assign(kQtDiagnosticSize, 0);
    uint8_t* r = w.work.data();
    std::memcpy(r, "pqrs", 4);
    for (uint32_t k = 0; k < 6; ++k) put_u32le(r + 4 + 4 * k, q.diag[k]);
    std::memcpy(r + 44, "tuvw", 4);
    add_QTSB_two(w, r, kQtDiagnosticSize);
    // Taken after the block has advanced pos, and counted from the mdat head: 1000 bytes of media
    // give 8 + 1000 + 4096 = 5104.
    q.mdat_len = static_cast<uint32_t>(q.pos - q.mdat_pos);
    return q.mdat_len;
}

int32_t QT_Finish_File(QT_Writer& w) {
    // Below step 2 no sample was written, so there is nothing to index and the file is left
    // without a moov.
    if (w.QTI.header_step < 2) return w.write_failed ? -1 : 0;
    const uint32_t mdat_len = Get_QT_Data_Lens(w);
    Make_QT_moov_Header(w);
    uint8_t size[4];
    put_u32be(size, mdat_len);
    // Patched last: if an earlier write failed, this one is skipped too and the mdat size stays
    // zero.
    INet_BackUp_File_Write(w, w.QTI.mdat_pos, size, 4);
    return w.write_failed ? -1 : 0;
}

void add_QTSB(QT_Writer& w, const uint8_t* bytes, uint32_t len) {
    INet_BackUp_File_Write(w, w.QTI.pos, bytes, len);
}

void add_QTSB_two(QT_Writer& w, const uint8_t* bytes, uint32_t len) {
    INet_BackUp_File_Write(w, w.QTI.pos, bytes, len);
    // Advances even when the write failed, so pos matches the file only while write_failed is 0.
    w.QTI.pos += len;
}

int32_t INet_BackUp_File_Write(QT_Writer& w, uint64_t pos, const uint8_t* bytes, uint32_t len) {
    // After a first failure the file is left as it is: writing on behind a
    // hole would only make it look whole.
    if (w.write_failed) return -1;
    // This mode keeps the existing contents, which the size patch relies on, and fails if the file
    // does not exist yet.
    std::FILE* f = std::fopen(w.file_name.c_str(), "r+b");
    int error = 0;
    if (f == nullptr) {
        error = errno ? errno : EIO;
    } else {
        if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 ||
            (len > 0 && std::fwrite(bytes, 1, len, f) != len)) {
            error = errno ? errno : EIO;
        }
        // Buffered bytes may reach the disk only here, so a full disk can first show up at the
        // close. An error found earlier is kept, and EIO stands in when errno is 0, since zero
        // means success below.
        if (std::fclose(f) != 0 && error == 0) error = errno ? errno : EIO;
    }
    if (error != 0) {
        w.write_failed = 1;
        w.write_errno = error;
        return -1;
    }
    return 0;
}

std::string Get_Backup_FileName(uint32_t channel, uint32_t start_stamp, uint32_t now_stamp) {
    const Time_Struct_HEADER t = Stamp_To_Time(start_stamp);
    char name[96];
    // Camera 3, started 2024-05-06 07:08:09, with a current stamp of 12345 gives
    // ch03_20240506_070809_000012345.mov.
    std::snprintf(name, sizeof name, "ch%02u_%4u%02u%02u_%02u%02u%02u_%09u.mov", channel,
                  unsigned(t.year), unsigned(t.month), unsigned(t.day), unsigned(t.hour),
                  unsigned(t.minute), unsigned(t.second), now_stamp);
    return name;
}

std::string Backup_Partial_Name(const std::string& file_name) {
    // Searching from the end leaves an earlier .mov in the path alone: a.mov/b.mov becomes
    // a.mov/b.partial.mov.
    const size_t dot = file_name.rfind(".mov");
    if (dot == std::string::npos) return file_name + ".partial";
    return file_name.substr(0, dot) + ".partial" + file_name.substr(dot);
}

}  // namespace vistrel
