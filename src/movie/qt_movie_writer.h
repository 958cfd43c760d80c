// The QuickTime container behind the movie writer's seam: every call goes
// to the writer of qt_format.h, qt_samples.h and qt_repair.h, on a QT_Writer
// the caller owns (its tables are large and made once).
#pragma once

#include "movie/movie_writer.h"
#include "movie/qt_format.h"

namespace vistrel {

class QT_Movie_Writer final : public Movie_Writer {
public:
    explicit QT_Movie_Writer(QT_Writer& writer) : w_(writer) {}

    void Open(const Movie_File_Open& file) override;
    void Correct_Times(uint32_t correction) override;
    Movie_Fit Fit(const H_File_Head_rec_H& head) override;
    bool Picture_Fits(const H_File_Head_rec_H& head) const override;
    void Note_Past_End(uint32_t stamp) override;
    void Set_Sound_Offset(uint32_t offset) override;
    int32_t Add_Video(uint8_t* group, uint32_t len) override;
    int32_t Add_Sound(uint8_t* unit, uint32_t len) override;
    bool Finish() override;
    Movie_Failed_File Fail() override;
    void Close() override;
    bool Is_Open() const override;
    bool Write_Failed() const override;
    const std::string& File_Name() const override;
    Movie_File_Figures Figures() const override;

private:
    QT_Writer& w_;
};

}  // namespace vistrel
