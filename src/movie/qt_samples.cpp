#include "movie/qt_samples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"

namespace vistrel {

namespace {

// The four bytes after 41 x y of a skip slice, by picture size: the rest of
// the P slice header and one skip run over every macroblock.
struct Skip_Tail {
    uint16_t width, height;
    uint8_t bytes[4];
};
constexpr Skip_Tail kSkipTails[] = {
    {640, 240, {0x85, 0x00, 0x4B, 0x30}}, {640, 512, {0x85, 0x00, 0x28, 0x0C}},
    {640, 256, {0x85, 0x00, 0x50, 0x30}}, {320, 240, {0x85, 0x00, 0x96, 0xC0}},
    {320, 256, {0x85, 0x00, 0xA0, 0xC0}}, {704, 480, {0x85, 0x00, 0x29, 0x4C}},
    {704, 240, {0x85, 0x00, 0x52, 0xB0}}, {704, 576, {0x85, 0x00, 0x31, 0x8C}},
    {704, 288, {0x85, 0x00, 0x63, 0x30}}, {352, 240, {0x85, 0x00, 0xA5, 0xC0}},
    {352, 288, {0x85, 0x00, 0xC6, 0xC0}}, {960, 480, {0x85, 0x00, 0x38, 0x4C}},
    {960, 240, {0x85, 0x00, 0x70, 0xB0}}, {960, 576, {0x85, 0x00, 0x10, 0xE3}},
    {960, 288, {0x85, 0x00, 0x21, 0xCC}}, {480, 240, {0x85, 0x00, 0xE1, 0xC0}},
    {480, 288, {0x85, 0x00, 0x43, 0xB0}},
};
constexpr uint8_t kSkipTailOther[4] = {0x83, 0x00, 0x09, 0x63};  // 640 x 480

// The two bytes of a P slice header from first_mb_in_slice through the
// override flag, for frame_num n (Skip_Frame_Num_Rom).
uint16_t Skip_Frame_Num(uint32_t n) {
    // The number sits in four bits: 3 gives 0x9A61 and 15 gives 0x9BE1, with no carry into the
    // other bits.
    return static_cast<uint16_t>(0x9A01 + 0x20 * (n & 15));
}

constexpr uint32_t kSkipBatch = 256;  // skip samples assembled per write

bool Is_25_Frame_Height(uint32_t height_mb) {
    return height_mb == 32 || height_mb == 16 || height_mb == 36 || height_mb == 18;
}

// Must give the same factors as check_file_size_one, or later video groups would be noted as
// mismatches.
void Aspect_Factors(uint32_t code, uint32_t out[4]) {
    const uint32_t table[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 1}};
    std::memcpy(out, table[code & 3], sizeof table[0]);
}

// Where a sound unit belongs in the sound track, in samples from its start:
// the movie time of its own picture (stamp and frame number), counted from
// the file's first picture.
int64_t Audio_Due(const QT_INF_STRUCT_H& q, const H_File_Head_rec_H& head) {
    const int64_t fps = q.frame_25 ? 25 : 30;
    const int64_t frames = (int64_t(head.stamp) - int64_t(q.first_stamp)) * fps +
                           int64_t(FHead_Frame_No(head)) - int64_t(q.first_frame);
    return frames * kQtAudioRate / fps;
}

// Silence (the middle of the unsigned 8-bit range) at the write position,
// in pieces of the work buffer (its room is kept from file to file; every
// write opens the file, so a long gap is not written a kilobyte at a time).
void Write_Silence(QT_Writer& w, uint32_t count) {
    constexpr uint32_t kPiece = 256 * 1024;
    if (count == 0) return;
    w.work.assign(std::min(count, kPiece), kQtAudioSilence);
    while (count > 0) {
        const uint32_t n = std::min<uint32_t>(count, kPiece);
        add_QTSB_two(w, w.work.data(), n);
        count -= n;
    }
}

// One sound unit as one chunk, kept in step with the pictures: the track
// is filled with silence up to the unit's own time when sound is missing
// before it (units lost, a gap in the recording), and samples that would
// run ahead of the pictures are left out. Within half a frame of its
// place a unit goes on where the last one ended, so steady sound is
// written as it came.
void Write_Audio(QT_Writer& w, const H_File_Head_rec_H& head, const uint8_t* data, uint32_t len) {
    QT_INF_STRUCT_H& q = w.QTI;
    const uint32_t samples = len >= 32 ? (len - 32) / 2 : 0;  // (L - 64) / 2
    if (samples == 0) return;
    if (head.stamp > q.end_stamp || q.audio_chunks + 2 > kQtAudioChunkMax ||
        q.audio_entries + 2 > kQtAudioTableMax) {
        ++q.audio_dropped;
        return;
    }
    const int64_t fps = q.frame_25 ? 25 : 30;
    const int64_t slack = kQtAudioRate / fps / 2;
    const int64_t due = Audio_Due(q, head);
    const int64_t have = q.audio_bytes;
    uint32_t silence = 0, skip = 0;
    if (due > have + slack) {
        // Never more silence than the file's sound table can count.
        silence = static_cast<uint32_t>(std::min<int64_t>(due - have, 0x7FFFFFFF - have));
    } else if (have > due + slack) {
        skip = static_cast<uint32_t>(std::min<int64_t>(have - due, samples));
    }
    const uint32_t chunk = silence + samples - skip;
    if (chunk == 0) return;
    w.Audio_Pos_Buf[q.audio_chunks] = static_cast<uint32_t>(q.pos);
    if (chunk != q.audio_last_chunk && add_Audio_Size_Buf(w, chunk) < 0) {
        ++q.audio_dropped;
        return;
    }
    Write_Silence(w, silence);
    w.work.resize(samples - skip);
    for (uint32_t i = skip; i < samples; ++i) {
        w.work[i - skip] = static_cast<uint8_t>(data[2 * i + 1] + w.Audio_Offset);
    }
    add_QTSB_two(w, w.work.data(), samples - skip);
    q.audio_bytes += chunk;
    q.audio_silence += silence;
    ++q.audio_chunks;
}

// Writes one video sample: the data under a single length prefix, then the
// 64-byte trailer with the frame head.
void Write_Video_Sample(QT_Writer& w, uint8_t* data, uint32_t data_len, const uint8_t* head_bytes,
                        bool sum) {
    QT_INF_STRUCT_H& q = w.QTI;
    const uint32_t unit_len = data_len + kFrameHeadSize;
    // For 1 000 data bytes the sample takes 1 064: unit_len is 1 032 and the trailer is 32 bytes
    // longer than the head.
    w.Video_Size_Buf[q.frame_count] = unit_len + 32;
    w.Video_Pos_Buf[q.frame_count] = static_cast<uint32_t>(q.pos);
    put_u32be(data, unit_len + 28);
    // Overwrites the first four bytes of the unit. The length leaves itself out, 1 060 for that
    // sample, and covers the trailer.
    w.work.resize(data_len + kQtTrailerSize);
    uint8_t* out = w.work.data();
    std::memcpy(out, data, data_len);
    Hide_Frame_Head(head_bytes, out + data_len);
    if (sum) add_checksum(w, out, data_len + kQtTrailerSize);
    add_QTSB_two(w, out, data_len + kQtTrailerSize);
    ++q.frame_count;
}

}  // namespace

void Start_Movie_File(QT_Writer& w, const H_File_Head_rec_H& head) {
    QT_INF_STRUCT_H& q = w.QTI;
    Make_QT_Data_Header(w, head);
    q.avcc_len = MakeHeader(q.avcc, kH264AvcCMaxSize, head.width_mb, head.height_mb);
    if (q.avcc_len < 0) q.avcc_len = 0;
    Aspect_Factors(FHead_Aspect(head), q.aspect);
    q.aspect_set = 1;
    q.width_mb = head.width_mb;
    q.height_mb = head.height_mb;
    q.width = head.width_mb * 16u;
    q.height = head.height_mb * 16u;
    q.first_stamp = q.last_stamp = head.stamp;
    q.stamp_corr = head.stamp_corr;
    q.first_frame = FHead_Frame_No(head);
    q.frame_num = 0;
    q.gap_stamp = head.stamp;
    q.gap_frame = FHead_Frame_No(head);
    q.frame_25 = Is_25_Frame_Height(head.height_mb) ? 1 : 0;
}

void Hide_Frame_Head(const uint8_t* head, uint8_t trailer[kQtTrailerSize]) {
    std::memset(trailer, 0, kQtTrailerSize);
    trailer[3] = 0x02;
    // Players look for start codes in what follows the slice data, so a head
    // holding 00 00 01 (a unit of 257 blocks does) would show them a NAL unit
    // of garbage. An emulation prevention byte before such a 01 breaks the
    // start code; the room comes from the zero tail (at most 10 bytes for a
    // 32-byte head), so the sample keeps its size.
    uint32_t at = 4, zeros = 0;
    for (uint32_t i = 0; i < kFrameHeadSize; ++i) {
        // 00 00 01 becomes 00 00 03 01. With at most ten such insertions the trailer uses 4 + 32 +
        // 10 = 46 of its 64 bytes.
        if (zeros >= 2 && head[i] == 0x01) {
            trailer[at++] = 0x03;
            zeros = 0;
        }
        trailer[at++] = head[i];
        zeros = head[i] == 0 ? zeros + 1 : 0;
    }
}

void Make_Skip_Sample(uint32_t width, uint32_t height, uint32_t frame_num,
                      uint8_t out[kQtSkipSampleSize]) {
    std::memset(out, 0, kQtSkipSampleSize);
    // 28, the sample's 32 bytes less this prefix.
    out[3] = 0x1C;
    out[4] = 0x41;
    put_u16be(out + 5, Skip_Frame_Num(frame_num));
    const uint8_t* tail = kSkipTailOther;
    for (const Skip_Tail& t : kSkipTails) {
        if (t.width == width && t.height == height) tail = t.bytes;
    }
    std::memcpy(out + 7, tail, 4);
}

void Make_Time_Data(uint32_t stamp, uint8_t out[kQtTimeTextSize]) {
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    char text[kQtTimeTextSize + 8];
    // The remainders cap each field, so the text is exactly 22 characters with its three spaces;
    // the terminator is not copied.
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u   ", unsigned(t.year) % 10000,
                  unsigned(t.month) % 100, unsigned(t.day) % 100, unsigned(t.hour) % 100,
                  unsigned(t.minute) % 100, unsigned(t.second) % 100);
    std::memcpy(out, text, kQtTimeTextSize);
}

void add_checksum(QT_Writer& w, const uint8_t* bytes, uint32_t len) {
    uint32_t sum = get_u32le(w.Watermark_Var);
    // Sums modulo 2^32; one to three bytes beyond the last whole word are left out.
    for (uint32_t i = 0; i + 4 <= len; i += 4) sum += get_u32le(bytes + i);
    put_u32le(w.Watermark_Var, sum);
}

int32_t add_Audio_Size_Buf(QT_Writer& w, uint32_t samples_per_chunk) {
    QT_INF_STRUCT_H& q = w.QTI;
    if (q.audio_entries >= kQtAudioTableMax) return -1;
    w.Audio_Size_Buf[q.audio_entries++] = {q.audio_chunks + 1, samples_per_chunk, 1};
    q.audio_last_chunk = samples_per_chunk;
    return 0;
}

int32_t Make_QT_Text_Data(QT_Writer& w, uint32_t stamp, uint32_t stamp_corr) {
    QT_INF_STRUCT_H& q = w.QTI;
    if (!q.text_started) {
        // One second back, so the first call writes one text.
        q.text_last = stamp - 1;
        q.text_started = 1;
    }
    if (stamp <= q.text_last) return 0;
    const uint32_t due = stamp - q.text_last;
    // Checked before writing, so a run of seconds is not begun unless the table can take all of
    // it.
    if (due > kQtTextMax - q.text_count) return -1;
    uint8_t sample[kQtTextSampleSize] = {0x00, 0x16};
    // Fills every second since the last text: from 100 to 103 it writes 101, 102 and 103.
    // Comparing with != also ends the loop when stamp + 1 wraps to 0.
    for (uint32_t s = q.text_last + 1; s != stamp + 1; ++s) {
        Make_Time_Data(s + stamp_corr, sample + 2);
        const uint8_t orig[12] = {0, 0, 0, 0x22, 'o', 'r', 'i', 'g', 0, 0, 0x04, 0x23};
        std::memcpy(sample + 2 + kQtTimeTextSize, orig, sizeof orig);
        std::memcpy(sample + 2 + kQtTimeTextSize + 12, sample + 2, kQtTimeTextSize);
        w.Text_Pos_Buf[q.text_count++] = static_cast<uint32_t>(q.pos);
        add_QTSB_two(w, sample, kQtTextSampleSize);
    }
    q.text_last = stamp;
    return static_cast<int32_t>(kQtTextSampleSize);
}

namespace {

// What a video frame of `stamp` and `frame_number` does to the gap filling:
// the frames expected after it and the skip samples due before it.
struct Skip_Count {
    int64_t expected = 0;
    int64_t missing = 0;
};

Skip_Count Count_Skips(const QT_INF_STRUCT_H& q, uint32_t stamp, uint32_t frame_number) {
    const int64_t fps = q.frame_25 ? 25 : 30;
    const int64_t gap =
        int64_t(stamp - q.gap_stamp) * fps + (int64_t(frame_number) - int64_t(q.gap_frame));
    Skip_Count c;
    c.expected = int64_t(q.frames_expected) + gap;
    c.missing = gap > 0 ? gap - 1 : 0;
    if (int64_t(q.frames_written) < c.expected) {
        c.missing = std::min(c.missing, c.expected - int64_t(q.frames_written));
    } else {
        c.missing = 0;
    }
    return c;
}

}  // namespace

uint32_t Skip_Frames_Due(const QT_INF_STRUCT_H& q, uint32_t stamp, uint32_t frame_number) {
    if (q.header_step < 2 || stamp < q.gap_stamp) return 0;
    const int64_t missing = Count_Skips(q, stamp, frame_number).missing;
    return static_cast<uint32_t>(std::min<int64_t>(missing, UINT32_MAX));
}

int32_t insert_Skip_Frame(QT_Writer& w, uint8_t* data, uint32_t size, uint32_t picture_type,
                          uint32_t stamp, uint32_t frame_number, uint32_t width_mb,
                          uint32_t height_mb) {
    QT_INF_STRUCT_H& q = w.QTI;
    if (stamp < q.gap_stamp) return 0;
    const Skip_Count c = Count_Skips(q, stamp, frame_number);
    q.frames_expected = static_cast<uint32_t>(std::max<int64_t>(c.expected, 0));
    const int64_t missing = c.missing;
    if (int64_t(q.frame_count) + missing + 1 > int64_t(kQtFrameMax)) return -1;
    uint8_t batch[kSkipBatch * kQtSkipSampleSize];
    for (int64_t done = 0; done < missing;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(missing - done, kSkipBatch));
        for (uint32_t i = 0; i < n; ++i) {
            Make_Skip_Sample(width_mb * 16u, height_mb * 16u, q.frame_num,
                             batch + i * kQtSkipSampleSize);
            q.frame_num = (q.frame_num + 1) & 15;
            w.Video_Size_Buf[q.frame_count] = kQtSkipSampleSize;
            w.Video_Pos_Buf[q.frame_count] =
                static_cast<uint32_t>(q.pos + uint64_t(i) * kQtSkipSampleSize);
            ++q.frame_count;
            ++q.frames_written;
        }
        add_QTSB_two(w, batch, n * kQtSkipSampleSize);
        done += n;
    }
    if (picture_type != kPictureKey && size >= 7) {
        put_u16be(data + 5, Skip_Frame_Num(q.frame_num));
        q.frame_num = (q.frame_num + 1) & 15;
    }
    q.gap_stamp = stamp;
    q.gap_frame = frame_number;
    ++q.frames_written;
    return static_cast<int32_t>(missing * kQtSkipSampleSize);
}

int32_t Frame_Data_Adjust(QT_Writer& w, uint8_t* group, uint32_t len) {
    QT_INF_STRUCT_H& q = w.QTI;
    if (group == nullptr || len < kFrameHeadSize) {
        q.wait_key = 1;
        return -1;
    }
    const H_File_Head_rec_H first = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(group));
    const uint32_t units = FHead_Further_Units(first) + 1;
    bool first_sample_call = false;
    H_File_Head_rec_H last = first;
    uint32_t last_len = 0;
    uint32_t off = 0;
    for (uint32_t u = 0; u < units; ++u) {
        if (len - off < kFrameHeadSize) {
            q.wait_key = 1;
            return -1;
        }
        uint8_t* head_bytes = group + off;
        const H_File_Head_rec_H head = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(head_bytes));
        uint32_t unit_len = FHead_Unit_Len(head);
        const bool sound = check_FHead_rec(head) && FHead_Unit_Kind(head) == kUnitKindAudio;
        if (sound && units == 1 && unit_len > len - off && len - off >= 64) {
            // A sound unit whose length word claims more than its body
            // brought: the samples that came are kept (and the lie counted),
            // rather than losing the sound and the pictures up to the next
            // key frame over one word.
            unit_len = len - off;
            ++q.audio_bad_length;
        }
        // A unit that claims more than the group holds is as bad as a
        // broken head: nothing past the group may be read.
        if (!check_FHead_rec(head) || unit_len < 64 || unit_len > len - off) {
            if (sound && units == 1) {
                ++q.audio_dropped;  // the pictures do not wait for a lost sound unit
                return -1;
            }
            q.wait_key = 1;
            return -1;
        }
        off += unit_len;
        last = head;
        last_len = unit_len;
        uint8_t* data = head_bytes + kFrameHeadSize;
        const uint32_t data_len = unit_len - kFrameHeadSize;
        const uint32_t kind = FHead_Unit_Kind(head);
        const bool key = kind == kUnitKindVideo && get_FHead_Rec_Slice(head) == kPictureKey;

        if (head.stamp < q.start_stamp) continue;
        if (q.wait_key && !key) continue;
        q.wait_key = 0;
        if (q.header_step == 0) {
            if (!key) continue;
            Start_Movie_File(w, head);
        }
        if (head.stamp == q.first_stamp && FHead_Frame_No(head) < q.first_frame) continue;

        if (kind == kUnitKindAudio) {
            Write_Audio(w, head, data, data_len);
            continue;
        }
        if (q.header_step == 2 && head.stamp < q.text_last) {
            q.wait_key = 1;
            continue;
        }
        if (!q.text_started || head.stamp != q.text_last) {
            if (Make_QT_Text_Data(w, head.stamp, head.stamp_corr) < 0) {
                q.wait_key = 1;
                return -1;
            }
        }
        if (q.header_step < 2) {
            q.header_step = 2;
            q.frames_expected = 0;
            q.frames_written = 0;
            first_sample_call = true;
        }
        if (insert_Skip_Frame(w, data, data_len, get_FHead_Rec_Slice(head), head.stamp,
                              FHead_Frame_No(head), q.width_mb, q.height_mb) < 0) {
            q.wait_key = 1;
            return -1;
        }
        if (key) {
            if (q.key_count >= kQtKeyFrameMax) {
                q.wait_key = 1;
                return -1;
            }
            w.KeyFrame_Buf[q.key_count++] = q.frame_count + 1;
            q.frame_num = 1;
        }
        if (q.frame_count >= kQtFrameMax) {
            q.wait_key = 1;
            return -1;
        }
        Write_Video_Sample(w, data, data_len, head_bytes, !first_sample_call);
        q.last_stamp = head.stamp;
    }
    if (FHead_Unit_Kind(last) == kUnitKindVideo && last.stamp >= q.end_stamp) return 0;
    const uint32_t kib = FHead_Group_KiB(first);
    return static_cast<int32_t>(kib != 0 ? kib : (last_len + 1023) / 1024);
}

}  // namespace vistrel
