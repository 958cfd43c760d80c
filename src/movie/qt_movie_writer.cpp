/*
 * Passes each call on to functions that work on one shared QT_Writer, w_, and keeps no state of
 * its own. Open sets that writer up, Fit and Picture_Fits tell beforehand whether a unit can go
 * into the current file, and Finish or Fail ends it: Finish completes the file, while Fail runs
 * the repair on what was written. Close finishes nothing; it clears the name, which is what
 * Is_Open tests.
 */
#include "movie/qt_movie_writer.h"

#include <cstring>

#include "movie/qt_repair.h"
#include "movie/qt_samples.h"

namespace vistrel {

void QT_Movie_Writer::Open(const Movie_File_Open& file) {
    INet_BackUp_Init(w_, file.file_name, file.start, file.end, file.mark);
    w_.RSA_Var = file.key;
}

void QT_Movie_Writer::Correct_Times(uint32_t correction) {
    INet_Backup_Time_Adject(w_, correction);
}

Movie_Fit QT_Movie_Writer::Fit(const H_File_Head_rec_H& head) {
    const int32_t fit = check_file_size_one(w_, head);
    if (fit < 0) return Movie_Fit::kNoRoom;
    if (fit > 0) return Movie_Fit::kFileFull;
    // A file holds one picture size (its sample description has one).
    const QT_INF_STRUCT_H& q = w_.QTI;
    // Sizes are compared only once the file's head is written; until then a picture of any size
    // passes.
    if (FHead_Unit_Kind(head) == kUnitKindVideo && q.header_step >= 1 &&
        (head.width_mb != q.width_mb || head.height_mb != q.height_mb))
        return Movie_Fit::kSizeChange;
    return Movie_Fit::kFits;
}

bool QT_Movie_Writer::Picture_Fits(const H_File_Head_rec_H& head) const {
    const uint64_t due = Skip_Frames_Due(w_.QTI, head.stamp, FHead_Frame_No(head));
    // Skip samples due before the picture take table entries too: with 10 entries held and 3 due,
    // 14 must not exceed kQtFrameMax - 1.
    return w_.QTI.frame_count + due + 1 <= kQtFrameMax - 1;
}

void QT_Movie_Writer::Note_Past_End(uint32_t stamp) {
    QT_Note_Diagnostic(w_, kQtDiagPastEnd, stamp, w_.QTI.end_stamp + kQtEndGrace);
}

void QT_Movie_Writer::Set_Sound_Offset(uint32_t offset) {
    w_.Audio_Offset = offset;
}

int32_t QT_Movie_Writer::Add_Video(uint8_t* group, uint32_t len) {
    return Frame_Data_Adjust(w_, group, len);
}

int32_t QT_Movie_Writer::Add_Sound(uint8_t* unit, uint32_t len) {
    return Frame_Data_Adjust(w_, unit, len);
}

bool QT_Movie_Writer::Finish() {
    return QT_Finish_File(w_) == 0 && w_.write_failed == 0;
}

Movie_Failed_File QT_Movie_Writer::Fail() {
    Movie_Failed_File failed;
    failed.name = w_.file_name;
    // The error text is taken before the repair, which works on the same writer and may replace
    // write_errno.
    failed.why = std::strerror(w_.write_errno);
    // The repair rebuilds the writer's tables: it takes the mark as it was.
    uint8_t mark[kQtMarkSize];
    std::memcpy(mark, w_.Watermark_Var, sizeof mark);
    QT_Repair_Result repaired;
    if (QT_Repair_File(w_, failed.name, mark, repaired) == 0 && !repaired.complete_already) {
        failed.repaired = true;
        failed.repaired_name = repaired.file;
        // The correction is added to the stamp: 1000 with a correction of 20 gives 1020.
        failed.last_time = repaired.last_stamp + repaired.stamp_corr;
    }
    return failed;
}

void QT_Movie_Writer::Close() {
    w_.file_name.clear();
    // Reset along with the name, so that Write_Failed does not report the closed file's error.
    w_.write_failed = 0;
}

bool QT_Movie_Writer::Is_Open() const {
    return !w_.file_name.empty();
}

bool QT_Movie_Writer::Write_Failed() const {
    return w_.write_failed != 0;
}

const std::string& QT_Movie_Writer::File_Name() const {
    return w_.file_name;
}

Movie_File_Figures QT_Movie_Writer::Figures() const {
    const QT_INF_STRUCT_H& q = w_.QTI;
    Movie_File_Figures f;
    f.head_written = q.header_step >= 1;
    f.picture_written = q.header_step >= 2;
    f.sound_written = q.audio_chunks > 0;
    f.end = q.end_stamp;
    f.last_stamp = q.last_stamp;
    f.last_frame = q.gap_frame;
    f.sound_lost = q.audio_dropped;
    f.sound_bad_length = q.audio_bad_length;
    return f;
}

}  // namespace vistrel
