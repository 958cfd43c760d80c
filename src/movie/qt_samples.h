// The media data of a backup movie: video samples that keep the unit's frame
// head hidden behind the slice under one length prefix, skip samples that
// fill gaps in the recording (with the P slices renumbered to stay
// consecutive), 8-bit audio chunks and a text track with the recording time,
// one sample per second.
#pragma once

#include <cstdint>

#include "movie/qt_format.h"

namespace vistrel {

// Writes one unit group (the frame head of each unit followed by its data,
// one unit after the other, `len` bytes in all; the units' data is modified
// in place). Returns -1 on an error (the file waits for a key frame), 0 when
// the group's last unit is video at or after the backup end, else the group
// size in KiB.
int32_t Frame_Data_Adjust(QT_Writer& w, uint8_t* group, uint32_t len);

// The step at a file's first key frame: the file head, the parameter sets,
// the figures of the file (size, frame rate, aspect, first stamp) and the
// mark's seed.
void Start_Movie_File(QT_Writer& w, const H_File_Head_rec_H& head);

// Fills the gap before a frame with skip samples and renumbers a P frame
// (`data` is the frame's data after its head, `size` bytes). Returns the
// bytes of skip samples written or -1 when the frame table would overflow.
int32_t insert_Skip_Frame(QT_Writer& w, uint8_t* data, uint32_t size, uint32_t picture_type,
                          uint32_t stamp, uint32_t frame_number, uint32_t width_mb,
                          uint32_t height_mb);

// The skip samples insert_Skip_Frame would write before a video frame of
// `stamp` and `frame_number`; 0 before the file's first sample.
uint32_t Skip_Frames_Due(const QT_INF_STRUCT_H& q, uint32_t stamp, uint32_t frame_number);

// Appends an audio sample-to-chunk entry; -1 when the table is full.
int32_t add_Audio_Size_Buf(QT_Writer& w, uint32_t samples_per_chunk);

// Writes the text samples up to second `stamp`; returns the sample size, 0
// when nothing was due, -1 when the text table would overflow.
int32_t Make_QT_Text_Data(QT_Writer& w, uint32_t stamp, uint32_t stamp_corr);
// The 22-byte time text "YYYY/MM/DD HH:MM:SS   " of `stamp`.
void Make_Time_Data(uint32_t stamp, uint8_t out[kQtTimeTextSize]);

// The 64-byte trailer of a video sample: 00 00 00 02, the unit's frame head,
// zeros. A 00 00 01 inside the head gets an emulation prevention byte (03)
// before its 01, so that no player finds a start code in the trailer; every
// other head is kept byte for byte.
void Hide_Frame_Head(const uint8_t* head, uint8_t trailer[kQtTrailerSize]);

// The 32-byte skip sample of a picture size with frame_num `frame_num`.
void Make_Skip_Sample(uint32_t width, uint32_t height, uint32_t frame_num,
                      uint8_t out[kQtSkipSampleSize]);

// Adds the 32-bit little-endian words of a block to the mark's checksum.
void add_checksum(QT_Writer& w, const uint8_t* bytes, uint32_t len);

}  // namespace vistrel
