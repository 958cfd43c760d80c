// The container: file head, moov atoms in golden bytes, figures of the
// tracks, the fit check and the file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/movie_fixture.h"
#include "movie/qt_format.h"
#include "movie/qt_samples.h"

namespace vistrel {
namespace {

using testing::Create_Empty;
using testing::Make_Unit;
using testing::Movie_Temp_Dir;
using testing::Read_File;

using Bytes = std::vector<uint8_t>;

// The bytes of the first atom of type `type` inside `bytes` (head included).
Bytes Atom(const Bytes& bytes, const char* type, size_t from = 0) {
    // Scans bytes instead of walking the tree, so nested atoms are found without a path. `from`
    // bounds the position of the type, not of the head; it starts at 4 or later because the size
    // stands in front of the type.
    for (size_t i = std::max<size_t>(from, 4); i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, type, 4) != 0) continue;
        const uint32_t size = get_u32be(bytes.data() + i - 4);
        // The same four letters can occur by chance in other data; a size that is below 8 or runs
        // past the end rules such a match out and the scan goes on.
        if (size < 8 || i - 4 + size > bytes.size()) continue;
        return Bytes(bytes.begin() + long(i - 4), bytes.begin() + long(i - 4 + size));
    }
    return {};
}

uint32_t Stamp(int y, int mo, int d, int h, int mi, int s) {
    return Time_To_Stamp(
        {uint16_t(y), uint16_t(mo), uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s)});
}

// A writer with a file of two seconds of 704 x `height` key frames written.
struct Small_File {
    // The writer is fed but not finished, so a test can either inspect the moov in memory or call
    // QT_Finish_File itself. The file must exist before INet_BackUp_Init's writer gets its first
    // unit, hence Create_Empty.
    std::filesystem::path path;
    QT_Writer w;
    explicit Small_File(const char* name, uint8_t height_mb = 30, uint8_t aspect = 0,
                        uint8_t width_mb = 44) {
        path = Movie_Temp_Dir(name) / "f.mov";
        EXPECT_TRUE(Create_Empty(path));
        INet_BackUp_Init(w, path.c_str(), 1000, 2000, nullptr);
        // Pictures at 1000, 1001 and 1002 span two seconds. The writer fills the frames between
        // them, so a 30-frame file counts 2 x 30 + 1 = 61 frames.
        for (uint32_t s = 1000; s <= 1002; ++s) {
            Bytes u = Make_Unit(kUnitKindVideo, s, 0, true, 4, width_mb, height_mb);
            // The aspect code starts at bit 2 of this byte: code 2 is stored as 8.
            u[kFHeadCamByteAt] = uint8_t(aspect << 2);
            EXPECT_GT(Frame_Data_Adjust(w, u.data(), uint32_t(u.size())), 0);
        }
    }
    Bytes Moov() const {
        Bytes out;
        QT_Build_moov(w, out);
        return out;
    }
};

TEST(QtFormat, FileHeadAndLayoutAfterFinishing) {
    Small_File f("layout");
    ASSERT_EQ(QT_Finish_File(f.w), 0);
    const Bytes file = Read_File(f.path);
    // A 32-byte ftyp and an 8-byte wide atom, which puts the size of the mdat at offset 40 and its
    // type at 44.
    const Bytes head = {0x00, 0x00, 0x00, 0x20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0x20, 0x05,
                        0x03, 0x00, 'q',  't',  ' ', ' ', 0,   0,   0,   0,   0,   0,   0,    0,
                        0,    0,    0,    0,    0,   0,   0,   8,   'w', 'i', 'd', 'e'};
    ASSERT_GE(file.size(), 48u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    EXPECT_EQ(0, std::memcmp(file.data() + 44, "mdat", 4));
    const uint32_t mdat = get_u32be(file.data() + 40);
    EXPECT_EQ(mdat, f.w.QTI.mdat_len);
    // The diagnostic block closes the mdat; the moov follows it.
    const uint8_t* diag = file.data() + 40 + mdat - kQtDiagnosticSize;
    EXPECT_EQ(0, std::memcmp(diag, "pqrs", 4));
    EXPECT_EQ(0, std::memcmp(diag + 44, "tuvw", 4));
    EXPECT_EQ(0, std::memcmp(file.data() + 40 + mdat + 4, "moov", 4));
    const uint32_t moov = get_u32be(file.data() + 40 + mdat);
    const size_t mark_end = 40 + mdat + moov + kQtMarkSize;
    EXPECT_EQ(file.size() % 512, 0u);
    EXPECT_GT(file.size(), mark_end);
    // At least one and at most 512 zero bytes follow the mark. If the mark ended exactly at 1024,
    // the file would still grow to 1536.
    EXPECT_LE(file.size(), mark_end + 512);
    EXPECT_TRUE(
        std::all_of(file.begin() + long(mark_end), file.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(f.w.QTI.pos, file.size());
}

TEST(QtFormat, MovieHeaderGoldenBytes) {
    Small_File f("mvhd");
    // The two dates differ by 2, as do the stamps 1000 and 1002. The duration 0x04C4 is 1220
    // units, a little over two seconds at 600 units a second.
    const Bytes mvhd = Atom(f.Moov(), "mvhd");
    // 704 x 480: 30 frames, time scale 600; two seconds of video.
    const Bytes golden = {
        0,    0,    0,    108,  'm',  'v',  'h',  'd',  0,    0, 0, 0,  // version, flags
        0xB4, 0x92, 0xF7, 0xE8, 0xB4, 0x92, 0xF7, 0xEA,           // first, last picture from 1904
        0,    0,    0x02, 0x58, 0,    0,    0x04, 0xC4,           // 600, 61 x 20
        0,    1,    0,    0,    1,    0,                          // rate 1.0, volume 1.0
        'k',  'i',  'v',  'o',  2,    1,    0,    0,    0,    0,  // reserved
        0,    1,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0,  // matrix
        0,    0,    0,    0,    0,    1,    0,    0,    0,    0, 0, 0,  //
        0,    0,    0,    0,    0,    0,    0,    0,    0x40, 0, 0, 0,  //
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0,  // preview, poster
        0,    0,    0x04, 0xC4, 0,    0,    0,    0,    0,    0, 0, 0,  // selection, current
        0,    0,    0,    3};                                           // next track ID
    EXPECT_EQ(mvhd, golden);
}

TEST(QtFormat, VideoTrackAtomsGoldenBytes) {
    Small_File f("vtrak");
    const Bytes moov = f.Moov();
    const Bytes tkhd = Atom(moov, "tkhd");
    // The last two fields are width and height in 16.16 fixed point: 0x02C0 is 44 x 16 = 704 and
    // 0x01E0 is 30 x 16 = 480.
    const Bytes tkhd_golden = {
        0,    0,    0,    92,   't',  'k',  'h', 'd', 0,    0,    0, 0x0F, 0xB4, 0x92, 0xF7, 0xE8,
        0xB4, 0x92, 0xF7, 0xEA, 0,    0,    0,   1,   0,    0,    0, 0,    0,    0,    0x04, 0xC4,
        0,    0,    0,    0,    0,    0,    0,   0,   0,    0,    0, 0,    0,    0,    0,    0,
        0,    1,    0,    0,    0,    0,    0,   0,   0,    0,    0, 0,    0,    0,    0,    0,
        0,    1,    0,    0,    0,    0,    0,   0,   0,    0,    0, 0,    0,    0,    0,    0,
        0x40, 0,    0,    0,    0x02, 0xC0, 0,   0,   0x01, 0xE0, 0, 0};
    EXPECT_EQ(tkhd, tkhd_golden);
    const Bytes hdlr = Atom(moov, "hdlr");
    // The name a counted string in plain ASCII.
    Bytes hdlr_golden = {0,   0,   0,   58,  'h', 'd', 'l', 'r', 0,   0,    0,
                         0,   'm', 'h', 'l', 'r', 'v', 'i', 'd', 'e', 'a',  'p',
                         'p', 'l', 0,   0,   0,   0,   0,   1,   0,   0x23, 25};
    // The 33 bytes above end with the count 25; the 25 letters bring the atom to the 58 bytes its
    // head states.
    for (char c : std::string("Apple Video Media Handler")) hdlr_golden.push_back(uint8_t(c));
    EXPECT_EQ(hdlr, hdlr_golden);
    // The client's parameter sets for 704 x 480 in the avcC form.
    const Bytes avcc = Atom(moov, "avcC");
    // Version 1, the SPS's profile 66, compatibility 0 and level 30,
    // four-byte lengths (FF), one SPS (E1); one PPS; nothing after it.
    const Bytes avcc_golden = {0,    0,    0,    0x21, 'a', 'v',  'c',  'C',  0x01, 0x42, 0x00,
                               0x1E, 0xFF, 0xE1, 0,    9,   0x67, 0x42, 0x00, 0x1E, 0xF2, 0x81,
                               0x60, 0x7B, 0x20, 0x01, 0,   5,    0x68, 0xC9, 0x08, 0x38, 0x80};
    EXPECT_EQ(avcc, avcc_golden);
    const Bytes mdhd = Atom(moov, "mdhd");
    const Bytes mdhd_golden = {0,    0,    0,    32,   'm',  'd',  'h',  'd',  0,    0, 0,
                               0,    0xB4, 0x92, 0xF7, 0xE8, 0xB4, 0x92, 0xF7, 0xEA, 0, 0,
                               0x02, 0x58, 0,    0,    0x04, 0xC4, 0,    0,    0,    0};
    EXPECT_EQ(mdhd, mdhd_golden);
    // Only sizes are compared here: tapt holds three atoms of 20 bytes after its 8-byte head, and
    // edts holds one edit list of 28 bytes with a single entry.
    EXPECT_EQ(Atom(moov, "tapt").size(), 68u);
    EXPECT_EQ(Atom(moov, "edts").size(), 36u);
    EXPECT_EQ(Atom(moov, "vmhd"), (Bytes{0, 0, 0, 20,   'v',  'm', 'h',  'd', 0,    0,
                                         0, 1, 0, 0x40, 0x80, 0,   0x80, 0,   0x80, 0}));
    EXPECT_EQ(Atom(moov, "dinf"),
              (Bytes{0, 0, 0, 36, 'd', 'i', 'n', 'f', 0, 0,  0,   28,  'd', 'r', 'e', 'f', 0, 0,
                     0, 0, 0, 0,  0,   1,   0,   0,   0, 12, 'a', 'l', 'i', 's', 0,   0,   0, 1}));
    // Three key frames a second apart, 29 skips between, 20 units each.
    EXPECT_EQ(Atom(moov, "stts"), (Bytes{0, 0, 0, 24, 's', 't', 't', 's', 0, 0, 0, 0,
                                         0, 0, 0, 1,  0,   0,   0,   61,  0, 0, 0, 20}));
    // Sample numbers count from 1, so the key frames at positions 0, 30 and 60 are listed as 1, 31
    // and 61.
    EXPECT_EQ(Atom(moov, "stss"), (Bytes{0, 0, 0, 28, 's', 't', 's', 's', 0, 0,  0, 0, 0, 0,
                                         0, 3, 0, 0,  0,   1,   0,   0,   0, 31, 0, 0, 0, 61}));
}

TEST(QtFormat, TimeScaleFollowsThePictureHeight) {
    struct Case {
        uint8_t height_mb;
        uint32_t scale;
    } cases[] = {{36, 500}, {18, 500}, {32, 500}, {16, 500}, {30, 600}, {15, 600}};
    // Heights of 576, 288, 512 and 256 lines run at 25 frames a second, 480 and 240 at 30. With 20
    // units a frame this gives scales of 500 and 600, and two seconds last 51 x 20 = 1020 or 61 x
    // 20 = 1220 units.
    for (const Case& c : cases) {
        Small_File f("scale", c.height_mb);
        const Bytes mvhd = Atom(f.Moov(), "mvhd");
        EXPECT_EQ(get_u32be(mvhd.data() + 20), c.scale) << int(c.height_mb);
        EXPECT_EQ(get_u32be(mvhd.data() + 24), (c.scale == 500 ? 51u : 61u) * 20)
            << int(c.height_mb);
    }
}

TEST(QtFormat, NoAudioNoAudioTrackButNextTrackIdThree) {
    Small_File f("noaudio");
    const Bytes moov = f.Moov();
    EXPECT_TRUE(Atom(moov, "smhd").empty());
    EXPECT_FALSE(Atom(moov, "gmhd").empty());  // the text track is there
    const Bytes mvhd = Atom(moov, "mvhd");
    // The last word of the 108-byte atom. Video has ID 1 and text ID 2, so the next free ID is 3
    // when there is no sound.
    EXPECT_EQ(get_u32be(mvhd.data() + 104), 3u);
}

// Matrix d of the video track and the text track's position.
TEST(QtFormat, PixelAspectScalesVideoAndPlacesText) {
    struct Case {
        uint8_t width_mb, aspect;
        uint32_t video_d, text_y;
    } cases[] = {
        {44, 2, 2, 2 * 576 - 16},  // wide picture: text above 2 x H
        {22, 2, 2, 576 - 16},      // narrow picture: text above H
        {44, 0, 1, 576 - 16},
    };
    for (const Case& c : cases) {
        Small_File f("aspect", 36, c.aspect, c.width_mb);
        const Bytes moov = f.Moov();
        const size_t first_tkhd = 0;
        const Bytes video = Atom(moov, "tkhd", first_tkhd);
        // The matrix starts at offset 48 of the tkhd and its fifth entry, d, lies 16 bytes
        // further. It is 16.16 fixed point, so a vertical scale of 2 is stored as 2 << 16.
        EXPECT_EQ(get_u32be(video.data() + 48 + 16), c.video_d << 16) << int(c.width_mb);
        // Past the moov head, the 108-byte mvhd and the first trak's head: that trak's type stands
        // at 120, so a search from 128 can only meet the next one.
        const Bytes text_trak = Atom(moov, "trak", 8 + 108 + 8 + 4);  // the second trak
        const Bytes text_tkhd = Atom(text_trak, "tkhd");
        ASSERT_EQ(text_tkhd.size(), 92u);
        EXPECT_EQ(get_u32be(text_tkhd.data() + 20), 2u);  // track ID
        // The y entry of the matrix. A 704-wide picture with aspect 2 puts the text at 1152 - 16 =
        // 1136, a 352-wide one at 576 - 16 = 560.
        EXPECT_EQ(get_u32be(text_tkhd.data() + 48 + 28), c.text_y << 16) << int(c.width_mb);
        // The x entry leaves 160 pixels to the right edge: 704 - 160 = 544, or 352 - 160 = 192.
        EXPECT_EQ(get_u32be(text_tkhd.data() + 48 + 24), (c.width_mb * 16u - 160) << 16);
    }
}

TEST(QtFormat, FitCheckLimitsAndTwentyMinutes) {
    QT_Writer w;
    // The check works from the figures held in QTI, so no file has to exist at this path.
    INet_BackUp_Init(w, "/nonexistent/x.mov", 1000, 5000, nullptr);
    H_File_Head_rec_H h = Read_FHead_Rec(
        fixed_bytes<kFrameHeadSize>(Make_Unit(kUnitKindVideo, 1000, 0, true, 2).data()));
    EXPECT_EQ(check_file_size_one(w, h), 0);
    w.QTI.frame_count = 1200 * 30 - 1;
    EXPECT_EQ(check_file_size_one(w, h), 0);
    // Twenty minutes are 1200 x 30 = 36000 frames. With 35999 in the file one more fits; at 36000
    // the answer is 1, which asks for the next file. With frame_25 set the limit is 30000.
    w.QTI.frame_count = 1200 * 30;
    EXPECT_EQ(check_file_size_one(w, h), 1);
    w.QTI.frame_25 = 1;
    w.QTI.frame_count = 1200 * 25;
    EXPECT_EQ(check_file_size_one(w, h), 1);
    struct Case {
        uint32_t QT_INF_STRUCT_H::*counter;
        uint32_t value;
        uint32_t code;
    } cases[] = {{&QT_INF_STRUCT_H::key_count, 4095, kQtDiagKeyFrames},
                 {&QT_INF_STRUCT_H::frame_count, 65535, kQtDiagFrames},
                 {&QT_INF_STRUCT_H::text_count, 8191, kQtDiagText}};
    for (const Case& c : cases) {
        // Starts each case from fresh figures; a counter left at its limit by the case before
        // would refuse the unit for the wrong reason.
        INet_BackUp_Init(w, "/nonexistent/x.mov", 1000, 5000, nullptr);
        w.QTI.*c.counter = c.value - 1;
        // Not an exact 0, because 65534 frames are already past twenty minutes and give 1. At
        // 65535 the refusal, -1, must win over that answer.
        EXPECT_GE(check_file_size_one(w, h), 0);
        w.QTI.*c.counter = c.value;
        EXPECT_EQ(check_file_size_one(w, h), -1);
        EXPECT_EQ(w.QTI.diag[0], c.code);
    }
    INet_BackUp_Init(w, "/nonexistent/x.mov", 1000, 5000, nullptr);
    // A unit may lie up to 5 seconds past the end: with an end of 5000, 5005 is taken and 5006
    // refused. The diagnostic then keeps the refused stamp and the last one allowed.
    h.stamp = 5005;
    EXPECT_EQ(check_file_size_one(w, h), 0);
    h.stamp = 5006;
    EXPECT_EQ(check_file_size_one(w, h), -1);
    EXPECT_EQ(w.QTI.diag[0], kQtDiagPastEnd);
    EXPECT_EQ(w.QTI.diag[1], 5006u);
    EXPECT_EQ(w.QTI.diag[2], 5005u);
}

TEST(QtFormat, AGapThatWouldTakeTheFilePastTwentyMinutesStartsTheNextFile) {
    // A 30-frame file whose last picture was 10 frames after its first
    // second; the skip samples that would fill a gap count toward 1 200 s.
    struct Case {
        uint32_t frames;       // in the file
        uint32_t gap_seconds;  // from the last picture to the next
        int32_t want;
    } cases[] = {
        {300, 10, 0},    // 310 frames of 36 000
        {300, 1190, 0},  // the gap fills the file exactly
        {300, 1191, 1},  // a second too many
        {300, 4000, 1},  // more than an hour: never thousands of skip samples
        {35000, 33, 0},  // late in the file, a gap that fits
        {35000, 34, 1},
    };
    // A gap costs 30 frames a second: 300 + 1190 x 30 is exactly 36000 and fits, while 1191
    // seconds give 36030. Late in the file 35000 + 33 x 30 = 35990 fits and 34 seconds give 36020.
    for (const Case& c : cases) {
        QT_Writer w;
        INet_BackUp_Init(w, "/nonexistent/x.mov", 1000, 100000, nullptr);
        QT_INF_STRUCT_H& q = w.QTI;
        // Sets the writer in the middle of a file by hand, which spares writing up to 35000 units.
        // The three frame counters are equal so that only the gap adds frames to be filled.
        q.header_step = 2;
        q.frame_count = q.frames_written = q.frames_expected = c.frames;
        q.gap_stamp = 1010, q.gap_frame = 0;
        const H_File_Head_rec_H h = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(
            Make_Unit(kUnitKindVideo, 1010 + c.gap_seconds, 0, true, 2).data()));
        EXPECT_EQ(check_file_size_one(w, h), c.want) << c.frames << " + " << c.gap_seconds << " s";
    }
}

TEST(QtFormat, BackupFileNames) {
    const uint32_t start = Stamp(2024, 3, 7, 9, 5, 4);
    // The channel is padded to two digits and the last number to nine; a ten-digit number, as in
    // the next case, is kept whole.
    EXPECT_EQ(Get_Backup_FileName(2, start, 12345), "ch02_20240307_090504_000012345.mov");
    EXPECT_EQ(Get_Backup_FileName(16, start, 1234567890), "ch16_20240307_090504_1234567890.mov");
    // The mark goes between the file's number and the extension, so the partial file still ends in
    // .mov.
    EXPECT_EQ(Backup_Partial_Name("/d/ch02_x(1).mov"), "/d/ch02_x(1).partial.mov");
}

TEST(QtFormat, FailedWriteIsRememberedNotSkipped) {
    const auto dir = Movie_Temp_Dir("fail");
    const auto path = dir / "f.mov";
    ASSERT_TRUE(Create_Empty(path));
    QT_Writer w;
    INet_BackUp_Init(w, path.c_str(), 1000, 2000, nullptr);
    Bytes u = Make_Unit(kUnitKindVideo, 1000, 0, true, 4);
    // One picture has to succeed first, so that the failure below comes from the vanished folder
    // and not from the setup.
    ASSERT_GT(Frame_Data_Adjust(w, u.data(), uint32_t(u.size())), 0);
    EXPECT_EQ(w.write_failed, 0);
    std::filesystem::remove_all(dir);  // the folder goes away under the download
    u = Make_Unit(kUnitKindVideo, 1001, 0, true, 4);
    // The return value is left unchecked on purpose of the test's subject: the failure must be
    // readable afterwards from write_failed and write_errno.
    Frame_Data_Adjust(w, u.data(), uint32_t(u.size()));
    EXPECT_EQ(w.write_failed, 1);
    // ENOENT shows that the writer looks the file up by its path again for this write; a
    // descriptor held open would have outlived the removal of the folder.
    EXPECT_EQ(w.write_errno, ENOENT);
    // Finishing must report the earlier failure too, or the caller would take the movie for
    // complete.
    EXPECT_EQ(QT_Finish_File(w), -1);
}

}  // namespace
}  // namespace vistrel
