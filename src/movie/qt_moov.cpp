// The moov atom of a backup movie: the movie header, the H.264 video track,
// the optional 8-bit audio track and the optional time text track, each with
// the field values of the format, written big-endian in one piece behind the
// media data; then the backup mark and the zero padding.
#include <algorithm>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/qt_format.h"
#include "movie/qt_watermark.h"

namespace vistrel {

namespace {

constexpr uint32_t kFixedOne = 0x00010000;     // 1.0 as 16.16
constexpr uint32_t kFixedOne230 = 0x40000000;  // 1.0 as 2.30
constexpr uint32_t kVolumeFull = 0x0100;       // 1.0 as 8.8

// Days from 1904-01-01 to a date of the Gregorian calendar.
int64_t Days_Since_1904(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr int64_t kDays1970To1904 = -24107;
    return era * 146097 + doe - 719468 - kDays1970To1904;
}

// Handler names as counted strings (a length byte, then the text).
constexpr char kNameVideo[] = "Apple Video Media Handler";
constexpr char kNameAlias[] = "Apple Alias Data Handler";
constexpr char kNameSound[] = "Apple Sound Media Handler";
constexpr char kNameText[] = "Apple Text Media Handler";
// The 51 bytes of the text sample description after its type.
constexpr uint8_t kTextDescription[51] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x50, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Appends big-endian fields; an atom's size is patched when it is closed.
class Atoms {
public:
    explicit Atoms(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void tag(const char (&t)[5]) { bytes(reinterpret_cast<const uint8_t*>(t), 4); }
    void bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    size_t open(const char (&t)[5]) {
        const size_t at = out_.size();
        u32(0);
        tag(t);
        return at;
    }
    void close(size_t at) { put_u32be(out_.data() + at, static_cast<uint32_t>(out_.size() - at)); }
    void patch_u32(size_t at, uint32_t v) { put_u32be(out_.data() + at, v); }
    size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

struct Movie_Figures {
    uint32_t ts = 600;  // movie time scale
    uint32_t d = 0;     // movie duration
    uint32_t fps = 30;
    uint32_t w = 0, h = 0;
    uint32_t v = 1;                      // vertical scale of the video track
    uint32_t vh = 0;                     // reference height of the text track
    uint32_t created = 0, modified = 0;  // movie times of the first and last picture
    uint32_t audio_d = 0;                // the sound's own length in movie units
};

// The recorder's stamp of a picture as a movie time: the date and time it
// stands for (stamp and correction, broken down as everywhere in the
// client), in seconds since 1904. The recorder's clock has no time zone, so
// its wall-clock time is written as it reads, as the text track shows it.
uint32_t Movie_Time(uint32_t stamp, uint32_t stamp_corr) {
    const Time_Struct_HEADER t = Stamp_To_Time(stamp + stamp_corr);
    const int64_t days = Days_Since_1904(t.year, t.month, t.day);
    const int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, 0xFFFFFFFF));
}

Movie_Figures Figures(const QT_INF_STRUCT_H& q) {
    Movie_Figures f;
    f.fps = q.frame_25 ? 25u : 30u;
    f.ts = f.fps * kQtVideoSampleDuration;
    // Every sample lasts 20 units, so the samples' own length is the
    // duration: (last - first stamp) x TS would cut the last second off.
    f.d = q.frame_count * kQtVideoSampleDuration;
    f.w = q.width;
    f.h = q.height;
    f.v = q.aspect[0] ? q.aspect[2] / q.aspect[0] : 1;
    f.vh = (f.w < 640 || q.aspect[3] == 0) ? f.h : f.h * q.aspect[2] / q.aspect[3];
    f.created = Movie_Time(q.first_stamp, q.stamp_corr);
    f.modified = Movie_Time(q.last_stamp, q.stamp_corr);
    f.audio_d = static_cast<uint32_t>((uint64_t(q.audio_bytes) * f.ts + 4000) / 8000);
    return f;
}

// Goes row by row, with the right column in 2.30 and the rest in 16.16. Only the vertical scale d
// and the offset vary between callers.
void Matrix(Atoms& a, uint32_t d, uint32_t x, uint32_t y) {
    a.u32(kFixedOne), a.u32(0), a.u32(0);
    a.u32(0), a.u32(d), a.u32(0);
    a.u32(x), a.u32(y), a.u32(kFixedOne230);
}

void Tkhd(Atoms& a, const Movie_Figures& f, uint32_t track, uint32_t duration, uint32_t layer,
          uint32_t volume, uint32_t matrix_d, uint32_t x, uint32_t y, uint32_t width,
          uint32_t height) {
    const size_t at = a.open("tkhd");
    a.u32(0x0000000F);
    a.u32(f.created), a.u32(f.modified), a.u32(track), a.u32(0), a.u32(duration);
    a.zeros(8);
    a.u16(layer), a.u16(0), a.u16(volume), a.u16(0);
    Matrix(a, matrix_d, x, y);
    a.u32(width), a.u32(height);
    a.close(at);
}

void Edts(Atoms& a, uint32_t duration) {
    const size_t edts = a.open("edts");
    const size_t elst = a.open("elst");
    a.u32(0), a.u32(1), a.u32(duration), a.u32(0), a.u32(kFixedOne);
    a.close(elst);
    a.close(edts);
}

void Mdhd(Atoms& a, const Movie_Figures& f, uint32_t scale, uint32_t duration) {
    const size_t at = a.open("mdhd");
    a.u32(0), a.u32(f.created), a.u32(f.modified), a.u32(scale), a.u32(duration);
    a.u16(0), a.u16(0);
    a.close(at);
}

template <size_t N>
void Hdlr(Atoms& a, const char (&type)[5], const char (&subtype)[5], const char (&maker)[5],
          uint32_t flags, uint32_t mask, const char (&name)[N]) {
    static_assert(N - 1 < 256, "a counted string");
    const size_t at = a.open("hdlr");
    a.u32(0);
    a.tag(type), a.tag(subtype), a.tag(maker);
    a.u32(flags), a.u32(mask);
    a.u8(N - 1);
    a.bytes(reinterpret_cast<const uint8_t*>(name), N - 1);
    a.close(at);
}

// The alias data handler and data reference every track's minf carries.
void Data_Handler(Atoms& a) {
    Hdlr(a, "dhlr", "alis", "appl", 1, 0x0001002E, kNameAlias);
    const size_t dinf = a.open("dinf");
    const size_t dref = a.open("dref");
    a.u32(0), a.u32(1);
    a.u32(12), a.tag("alis"), a.u32(1);
    a.close(dref);
    a.close(dinf);
}

// A single run is enough because the samples of a track share one duration.
void Stts(Atoms& a, uint32_t count, uint32_t duration) {
    const size_t at = a.open("stts");
    a.u32(0), a.u32(1), a.u32(count), a.u32(duration);
    a.close(at);
}

void Table(Atoms& a, const char (&type)[5], const uint32_t* values, uint32_t count) {
    const size_t at = a.open(type);
    a.u32(0), a.u32(count);
    for (uint32_t i = 0; i < count; ++i) a.u32(values[i]);
    a.close(at);
}

// Declares one sample in each chunk, so the stco of such a track must list one offset per sample,
// as the video and text tables do.
void Stsc_One(Atoms& a) {
    const size_t at = a.open("stsc");
    a.u32(0), a.u32(1), a.u32(1), a.u32(1), a.u32(1);
    a.close(at);
}

// A nonzero sample_size stands for the whole table; `sizes` is then not read and may be null. Zero
// needs `count` entries.
void Stsz(Atoms& a, uint32_t sample_size, const uint32_t* sizes, uint32_t count) {
    const size_t at = a.open("stsz");
    a.u32(0), a.u32(sample_size), a.u32(count);
    if (sample_size == 0) {
        for (uint32_t i = 0; i < count; ++i) a.u32(sizes[i]);
    }
    a.close(at);
}

void Udta(Atoms& a) {
    a.u32(12), a.tag("udta"), a.u32(0);
}

// The avcC record of the parameter sets the writer built (SPS length, SPS,
// 01, PPS length, PPS): version 1, the SPS's profile, compatibility and
// level, four-byte lengths and one SPS (FF E1), the SPS, one PPS.
void Avcc(Atoms& a, const uint8_t* sets, int32_t len) {
    const size_t at = a.open("avcC");
    const uint32_t n = len > 0 ? static_cast<uint32_t>(len) : 0;
    const uint32_t sps_len = n >= 2 ? get_u16be(sets) : 0;
    if (sps_len < 4 || 2 + sps_len + 3 > n) {
        a.close(at);  // no parameter sets: an empty record a player refuses
        return;
    }
    const uint8_t* sps = sets + 2;
    const uint8_t* pps_at = sps + sps_len + 1;
    const uint32_t pps_len = get_u16be(pps_at);
    a.u8(0x01), a.u8(sps[1]), a.u8(sps[2]), a.u8(sps[3]), a.u8(0xFF), a.u8(0xE1);
    a.u16(sps_len);
    a.bytes(sps, sps_len);
    if (2 + sps_len + 3 + pps_len <= n) {
        a.u8(0x01), a.u16(pps_len);
        a.bytes(pps_at + 2, pps_len);
    } else {
        a.u8(0x00);
    }
    a.close(at);
}

void Video_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    Tkhd(a, f, 1, f.d, 0, 0, f.v << 16, 0, 0, f.w << 16, f.h << 16);
    const size_t tapt = a.open("tapt");
    const size_t clef = a.open("clef");
    a.u32(0), a.u32(f.w << 16), a.u32(f.h << 16);
    a.close(clef);
    const size_t prof = a.open("prof");
    a.zeros(12);
    a.close(prof);
    const size_t enof = a.open("enof");
    a.zeros(12);
    a.close(enof);
    a.close(tapt);
    Edts(a, f.d);
    const size_t mdia = a.open("mdia");
    Mdhd(a, f, f.ts, f.d);
    Hdlr(a, "mhlr", "vide", "appl", 0, 0x00010023, kNameVideo);
    const size_t minf = a.open("minf");
    const size_t vmhd = a.open("vmhd");
    a.u32(1), a.u16(0x0040), a.u16(0x8000), a.u16(0x8000), a.u16(0x8000);
    a.close(vmhd);
    Data_Handler(a);
    const size_t stbl = a.open("stbl");
    const size_t stsd = a.open("stsd");
    a.u32(0), a.u32(1);
    const size_t avc1 = a.open("avc1");
    a.zeros(6), a.u16(1), a.u16(1), a.u16(1), a.tag("appl"), a.u32(0), a.u32(0x00000202);
    a.u16(f.w), a.u16(f.h), a.u32(72u << 16), a.u32(72u << 16), a.u32(0), a.u16(1);
    a.u8(5);
    a.bytes(reinterpret_cast<const uint8_t*>("H.264"), 5);
    a.zeros(26);
    a.u16(24), a.u16(0xFFFF);
    const size_t clap = a.open("clap");
    a.u32(f.w), a.u32(1), a.u32(f.h), a.u32(1), a.u32(0), a.u32(1), a.u32(0), a.u32(1);
    a.close(clap);
    Avcc(a, q.avcc, q.avcc_len);
    a.close(avc1);
    a.close(stsd);
    Stts(a, q.frame_count, kQtVideoSampleDuration);
    Table(a, "stss", wr.KeyFrame_Buf.data(), q.key_count);
    Stsc_One(a);
    Stsz(a, 0, wr.Video_Size_Buf.data(), q.frame_count);
    Table(a, "stco", wr.Video_Pos_Buf.data(), q.frame_count);
    a.close(stbl);
    a.close(minf);
    a.close(mdia);
    Udta(a);
    a.close(trak);
}

void Audio_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    // The track lasts as long as its sound, which may end before the video.
    Tkhd(a, f, 3, f.audio_d, 0xFFFF, kVolumeFull, kFixedOne, 0, 0, 0, 0);
    Edts(a, f.audio_d);
    const size_t mdia = a.open("mdia");
    Mdhd(a, f, 8000, q.audio_bytes);
    Hdlr(a, "mhlr", "soun", "appl", 0, 0x00010021, kNameSound);
    const size_t minf = a.open("minf");
    const size_t smhd = a.open("smhd");
    a.u32(0), a.u16(0), a.u16(0);
    a.close(smhd);
    Data_Handler(a);
    const size_t stbl = a.open("stbl");
    const size_t stsd = a.open("stsd");
    a.u32(0), a.u32(1);
    const size_t raw = a.open("raw ");
    a.zeros(6), a.u16(1), a.u16(1), a.u16(0), a.u32(0);
    a.u16(1), a.u16(8), a.u16(0xFFFF), a.u16(0), a.u32(8000u << 16);
    a.u32(1), a.u32(1), a.u32(1), a.u32(1);
    a.close(raw);
    a.close(stsd);
    Stts(a, q.audio_bytes, 1);
    const size_t stsc = a.open("stsc");
    a.u32(0), a.u32(q.audio_entries);
    for (uint32_t i = 0; i < q.audio_entries; ++i) {
        const QT_STSC_ENTRY_STRUCT_H& s = wr.Audio_Size_Buf[i];
        a.u32(s.first_chunk), a.u32(s.samples_per_chunk), a.u32(s.description);
    }
    a.close(stsc);
    Stsz(a, 1, nullptr, q.audio_bytes);
    Table(a, "stco", wr.Audio_Pos_Buf.data(), q.audio_chunks);
    a.close(stbl);
    a.close(minf);
    a.close(mdia);
    Udta(a);
    a.close(trak);
}

// Text sample i shows second first_stamp + i from the movie time of that
// second's first picture (frame 0; the file's first picture for i = 0) to
// the next one's; the last one to the end of the video.
void Text_Stts(Atoms& a, const QT_INF_STRUCT_H& q, const Movie_Figures& f) {
    const size_t at = a.open("stts");
    const size_t count_at = a.size() + 4;
    a.u32(0), a.u32(0);
    uint32_t entries = 0, run = 0, run_duration = 0, start = 0;
    auto flush = [&]() {
        if (run == 0) return;
        a.u32(run), a.u32(run_duration);
        ++entries;
    };
    for (uint32_t i = 0; i < q.text_count; ++i) {
        uint64_t next = f.d;
        if (i + 1 < q.text_count) {
            const int64_t frames = int64_t(i + 1) * f.fps - int64_t(q.first_frame);
            next = std::clamp<int64_t>(frames * kQtVideoSampleDuration, start, f.d);
        }
        // A sample of no length would be lost by players: at least one unit.
        const uint32_t duration = std::max<uint32_t>(static_cast<uint32_t>(next - start), 1);
        if (run != 0 && duration == run_duration) {
            ++run;
        } else {
            flush();
            run = 1;
            run_duration = duration;
        }
        start = static_cast<uint32_t>(next);
    }
    flush();
    a.patch_u32(count_at, entries);
    a.close(at);
}

void Text_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    Tkhd(a, f, 2, f.d, 0xFFFF, 0, kFixedOne, (f.w - 160) << 16, (f.vh - 16) << 16, 160u << 16,
         16u << 16);
    Edts(a, f.d);
    const size_t mdia = a.open("mdia");
    // The text runs on the movie's own clock.
    Mdhd(a, f, f.ts, f.d);
    Hdlr(a, "mhlr", "text", "app2", 0x80000001, 0x00010029, kNameText);
    const size_t minf = a.open("minf");
    const size_t gmhd = a.open("gmhd");
    const size_t gmin = a.open("gmin");
    a.u32(0), a.u16(0x0040), a.u16(0x8000), a.u16(0x8000), a.u16(0x8000), a.u16(0), a.u16(0);
    a.close(gmin);
    const size_t text = a.open("text");
    for (uint32_t v : {kFixedOne, 0u, 0u, 0u, kFixedOne, 0u, 0u, 0u, kFixedOne230}) a.u32(v);
    a.close(text);
    a.close(gmhd);
    Data_Handler(a);
    const size_t stbl = a.open("stbl");
    const size_t stsd = a.open("stsd");
    a.u32(0), a.u32(1);
    const size_t entry = a.open("text");
    a.bytes(kTextDescription, sizeof kTextDescription);
    a.close(entry);
    a.close(stsd);
    Text_Stts(a, q, f);
    Stsc_One(a);
    Stsz(a, q.text_size, nullptr, q.text_count);
    Table(a, "stco", wr.Text_Pos_Buf.data(), q.text_count);
    a.close(stbl);
    a.close(minf);
    a.close(mdia);
    Udta(a);
    a.close(trak);
}

}  // namespace

void QT_Build_moov(const QT_Writer& wr, std::vector<uint8_t>& out) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const Movie_Figures f = Figures(q);
    Atoms a(out);
    const size_t moov = a.open("moov");
    const size_t mvhd = a.open("mvhd");
    a.u32(0), a.u32(f.created), a.u32(f.modified), a.u32(f.ts), a.u32(f.d);
    a.u32(kFixedOne), a.u16(kVolumeFull);
    a.bytes(reinterpret_cast<const uint8_t*>("kivo\x02\x01\0\0\0\0"), 10);
    Matrix(a, kFixedOne, 0, 0);
    const bool audio = q.audio_chunks > 0;
    // Tracks 1 (video), 2 (text) and 3 (sound, when there is any).
    a.u32(0), a.u32(0), a.u32(0), a.u32(f.d), a.u32(0), a.u32(0), a.u32(audio ? 4 : 3);
    a.close(mvhd);
    Video_Trak(wr, f, a);
    if (audio) Audio_Trak(wr, f, a);
    if (q.text_count > 0) Text_Trak(wr, f, a);
    a.close(moov);
}

// Runs after the last sample and once per file, because Watermark_Checksum finishes the mark in
// place and pos moves past the padding.
void Make_QT_moov_Header(QT_Writer& w) {
    w.work.clear();
    QT_Build_moov(w, w.work);
    // The mark and the padding go out with the moov in one write.
    Watermark_Checksum(w.Watermark_Var, 1, w.RSA_Var);
    w.work.insert(w.work.end(), w.Watermark_Var, w.Watermark_Var + kQtMarkSize);
    const uint64_t end = w.QTI.pos + w.work.size();
    // An end at 1 000 gets 24 bytes and lands on 1 024; an end already on a multiple gets a full
    // 512 more.
    const uint32_t pad = kQtPadUnit - static_cast<uint32_t>(end % kQtPadUnit);
    w.work.insert(w.work.end(), pad, 0);
    add_QTSB_two(w, w.work.data(), static_cast<uint32_t>(w.work.size()));
}

}  // namespace vistrel
