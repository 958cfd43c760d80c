// The QuickTime movie files of a backup download: the file layout (ftyp,
// wide, mdat, the diagnostic block, moov, the 160-byte mark, zero padding to
// a multiple of 512), the writer's state and sample tables, the fit check
// that starts a new file, and the file names.
//
// Every atom is big-endian and its field values are a file format: they are
// kept byte for byte, except where players read them: the dates are the
// recording's own (from 1904), the avcC carries the SPS's profile and level,
// the handler names are plain ASCII, the text track runs on the movie's
// clock and the sound track lasts as long as its sound.
//
// Files are opened, written and closed for every write, so no handle stays
// open between ticks. A write that fails is not skipped in silence: the
// writer remembers the first failure (write_failed, write_errno) and makes
// every further write a no-op, so the download can end and name the file as
// partial instead of presenting it as complete.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/frame_head.h"
#include "media/h264_header.h"
#include "movie/movie_writer.h"
#include "movie/watermark_key.h"

namespace vistrel {

// Table limits (entries).
constexpr uint32_t kQtKeyFrameMax = 4096;
constexpr uint32_t kQtFrameMax = 65536;
constexpr uint32_t kQtAudioChunkMax = 32768;
constexpr uint32_t kQtAudioTableMax = 10922;
constexpr uint32_t kQtTextMax = 8192;

constexpr uint32_t kQtFileHeadSize = 48;  // ftyp, wide and the mdat head
constexpr uint32_t kQtMdatAt = 40;
constexpr uint32_t kQtDiagnosticSize = 4096;
constexpr uint32_t kQtDiagnosticRecordSize = 48;
constexpr uint32_t kQtMarkSize = 160;
constexpr uint32_t kQtPadUnit = 512;
constexpr uint32_t kQtVideoSampleDuration = 20;  // time units of every video sample
constexpr uint32_t kQtTextSampleSize = 58;
constexpr uint32_t kQtTimeTextSize = 22;
constexpr uint32_t kQtSkipSampleSize = 32;
constexpr uint32_t kQtTrailerSize = 64;    // FHead_Buf: 00 00 00 02, the frame head, zeros
constexpr uint32_t kQtFileSeconds = 1200;  // video seconds of one file
constexpr uint32_t kQtAudioRate = 8000;    // samples a second of the sound track
constexpr uint8_t kQtAudioSilence = 0x80;  // unsigned 8-bit silence
// Seconds past the backup end still accepted: the download's grace.
constexpr uint32_t kQtEndGrace = kMovieEndGrace;

// Diagnostic codes of the block at the end of the mdat.
constexpr uint32_t kQtDiagKeyFrames = 5;
constexpr uint32_t kQtDiagFrames = 6;
constexpr uint32_t kQtDiagText = 7;
constexpr uint32_t kQtDiagPastEnd = 9;
constexpr uint32_t kQtDiagAspect = 11;  // 11 to 14, one per pixel-aspect factor

// One sample-to-chunk entry of the audio track.
struct QT_STSC_ENTRY_STRUCT_H {
    uint32_t first_chunk = 0;  // 1-based
    uint32_t samples_per_chunk = 0;
    uint32_t description = 1;
};

// The writer's state for the file being written.
struct QT_INF_STRUCT_H {
    uint64_t pos = 0;       // write position in the file
    uint32_t mdat_pos = 0;  // offset of the mdat head (40)
    uint32_t mdat_len = 0;  // from the mdat head to the end of the diagnostic block
    uint32_t width = 0;     // picture of the first key frame, pixels
    uint32_t height = 0;
    uint32_t width_mb = 0;
    uint32_t height_mb = 0;
    uint32_t start_stamp = 0;  // backup start and end, in the recorder's stamps
    uint32_t end_stamp = 0;
    int32_t frame_25 = 0;      // 1: a 25-frame file, else 30
    int32_t header_step = 0;   // 0 nothing written, 1 file head written, 2 first sample written
    int32_t wait_key = 0;      // skip units until the next key frame
    uint32_t first_stamp = 0;  // first and last video stamp written
    uint32_t last_stamp = 0;
    uint32_t first_frame = 0;  // frame number of the first key frame
    uint32_t key_count = 0;
    uint32_t frame_count = 0;
    uint32_t frame_num = 0;  // frame_num of the next predicted slice, 0 to 15
    uint32_t frames_expected = 0;
    uint32_t frames_written = 0;
    uint32_t gap_stamp = 0;  // last stamp and frame number seen by the gap filling
    uint32_t gap_frame = 0;
    uint32_t audio_bytes = 0;
    uint32_t audio_chunks = 0;
    uint32_t audio_entries = 0;
    uint32_t audio_last_chunk = 0;  // samples of the last chunk
    uint32_t audio_silence = 0;     // samples of silence written to keep the sound in step
    uint32_t audio_dropped = 0;     // sound units the file could not take
    uint32_t audio_bad_length = 0;  // sound units whose length word claimed more than came
    uint32_t text_count = 0;
    uint32_t text_size = kQtTextSampleSize;
    uint32_t text_last = 0;  // last text second written; 0 before the first
    int32_t text_started = 0;
    uint32_t aspect[4] = {1, 1, 1, 1};  // h1, h2, v1, v2
    int32_t aspect_set = 0;
    uint32_t diag[6] = {};    // code, four values, level
    uint32_t stamp_corr = 0;  // correction of the file's first key frame: stamp + it = wall time
    uint8_t avcc[kH264AvcCMaxSize] = {};
    int32_t avcc_len = 0;
};

// The whole writer: state, tables and the record of the backup mark. The
// tables are allocated once, when the writer is made.
struct QT_Writer {
    QT_Writer();

    QT_INF_STRUCT_H QTI;
    std::vector<uint32_t> KeyFrame_Buf;    // 1-based sample numbers of key frames
    std::vector<uint32_t> Video_Size_Buf;  // size of each video sample
    std::vector<uint32_t> Video_Pos_Buf;   // offset of each video sample
    std::vector<QT_STSC_ENTRY_STRUCT_H> Audio_Size_Buf;
    std::vector<uint32_t> Audio_Pos_Buf;  // offset of each audio chunk
    std::vector<uint32_t> Text_Pos_Buf;   // offset of each text sample
    std::vector<uint8_t> work;            // one sample or the moov, assembled before writing

    std::string file_name;  // the file being written
    int32_t write_failed = 0;
    int write_errno = 0;

    // The backup mark: the record delivered by the recorder (Watermark_Var),
    // seeded at the first key frame and finished after the moov.
    uint8_t Watermark_Var[kQtMarkSize] = {};
    // Added to each 8-bit audio sample (0 or 0x80), as the player sets it.
    uint32_t Audio_Offset = 0;
    // The key pair the mark's codes are made with, as the download sets it
    // (the default key until then).
    RSA_Var_STRUCT_H RSA_Var;
};

// Resets the writer for a new file of the backup from `start` to `end`
// (recorder stamps); `file_name` is the file created empty by the download.
// `watermark` is the recorder's mark record (160 bytes, or null for none):
// each file takes its own copy, because finishing a mark rewrites it and the
// next file of the download must start from the record as delivered.
void INet_BackUp_Init(QT_Writer& w, const char* file_name, uint32_t start, uint32_t end,
                      const uint8_t* watermark);
// Moves the writer's start and end stamps `correction` seconds earlier.
void INet_Backup_Time_Adject(QT_Writer& w, uint32_t correction);

// Decides, before a unit group is written, whether it still fits this file:
// -1 the tables are full or the group is past the end (the download ends),
// 1 the file holds 1 200 s of video, or would with the skip samples that fill
// the gap before this frame (a new file at the next key frame), 0 fits.
int32_t check_file_size_one(QT_Writer& w, const H_File_Head_rec_H& group_head);

// Notes `code` with two values in the diagnostic record (a later code
// overwrites an earlier one).
void QT_Note_Diagnostic(QT_Writer& w, uint32_t code, uint32_t a, uint32_t b);

// Writes the 48-byte file head at the first key frame and seeds the mark.
void Make_QT_Data_Header(QT_Writer& w, const H_File_Head_rec_H& head);
// Writes the diagnostic block; returns the mdat length.
uint32_t Get_QT_Data_Lens(QT_Writer& w);
// Writes the moov, the mark and the padding (one call for all of it).
void Make_QT_moov_Header(QT_Writer& w);
// The finishing steps of a file that holds video: diagnostic block, moov,
// mark, padding and the mdat size patched at offset 40. Returns 0, or -1
// when a write failed (the file is then incomplete).
int32_t QT_Finish_File(QT_Writer& w);

// Writes at the write position; the second also advances it.
void add_QTSB(QT_Writer& w, const uint8_t* bytes, uint32_t len);
void add_QTSB_two(QT_Writer& w, const uint8_t* bytes, uint32_t len);
// Opens the file for update, seeks to `pos`, writes, closes. Returns 0 or -1.
int32_t INet_BackUp_File_Write(QT_Writer& w, uint64_t pos, const uint8_t* bytes, uint32_t len);

// Builds the moov atom into `out` (appended); exposed for the tests.
void QT_Build_moov(const QT_Writer& w, std::vector<uint8_t>& out);

// "chNN_YYYYMMDD_HHMMSS_NNNNNNNNN.mov" for camera number `channel` (1-based),
// the backup's start stamp and the current stamp.
std::string Get_Backup_FileName(uint32_t channel, uint32_t start_stamp, uint32_t now_stamp);

// The name under which a file whose writing failed is left: ".partial"
// before its ".mov".
std::string Backup_Partial_Name(const std::string& file_name);

}  // namespace vistrel
