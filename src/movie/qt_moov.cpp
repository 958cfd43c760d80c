// The moov atom of a backup movie: the movie header, the H.264 video track,
// the optional 8-bit audio track and the optional time text track, each with
// the field values of the format, written big-endian in one piece behind the
// media data; then the backup mark and the zero padding.
#include <cstring>

#include "core/bytes.h"
#include "movie/qt_format.h"
#include "movie/qt_watermark.h"

namespace vistrel {

namespace {

// Fixed creation and modification times of the tracks.
constexpr uint32_t kVideoTime = 0xC2AE3899;
constexpr uint32_t kTextCreated = 0xC2AE3885;
constexpr uint32_t kAudioCreated = 0xC2CA0732;
constexpr uint32_t kAudioTime = 0xC2CA0769;
constexpr uint32_t kFixedOne = 0x00010000;     // 1.0 as 16.16
constexpr uint32_t kFixedOne230 = 0x40000000;  // 1.0 as 2.30

// Handler names: a length byte of 23, "Apple ", the handler's words in
// Big5, three zero bytes.
constexpr uint8_t kNameVideo[24] = {0x17, 0x41, 0x70, 0x70, 0x6C, 0x65, 0x20, 0xB5,
                                    0xF8, 0xB0, 0x54, 0xB4, 0x43, 0xC5, 0xE9, 0xB3,
                                    0x42, 0xB2, 0x7A, 0xBE, 0xB9, 0x00, 0x00, 0x00};
constexpr uint8_t kNameAlias[24] = {0x17, 0x41, 0x70, 0x70, 0x6C, 0x65, 0x20, 0xB4,
                                    0xC0, 0xA8, 0xAD, 0xB8, 0xEA, 0xAE, 0xC6, 0xB3,
                                    0x42, 0xB2, 0x7A, 0xBE, 0xB9, 0x00, 0x00, 0x00};
constexpr uint8_t kNameSound[24] = {0x17, 0x41, 0x70, 0x70, 0x6C, 0x65, 0x20, 0xC1,
                                    0x6E, 0xAD, 0xB5, 0xB4, 0x43, 0xC5, 0xE9, 0xB3,
                                    0x42, 0xB2, 0x7A, 0xBE, 0xB9, 0x00, 0x00, 0x00};
constexpr uint8_t kNameText[24] = {0x17, 0x41, 0x70, 0x70, 0x6C, 0x65, 0x20, 0xA4,
                                   0xE5, 0xA6, 0x72, 0xB4, 0x43, 0xC5, 0xE9, 0xB3,
                                   0x42, 0xB2, 0x7A, 0xBE, 0xB9, 0x00, 0x00, 0x00};
// The 51 bytes of the text sample description after its type.
constexpr uint8_t kTextDescription[51] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x50, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Appends big-endian fields; an atom's size is patched when it is closed.
class Atoms {
public:
    // Refers to the caller's vector, which must outlive this object. Positions are kept as
    // offsets, since an append can move the vector's storage and leave a pointer dangling.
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
    // Writes a zero size as a placeholder and returns its offset, which the caller hands to close
    // once the content is in place.
    size_t open(const char (&t)[5]) {
        const size_t at = out_.size();
        u32(0);
        tag(t);
        return at;
    }
    // The size counts the 8 head bytes and whatever was appended since, so children must be
    // complete by then. An atom opened at 100 and closed with 120 bytes in the vector gets 20.
    void close(size_t at) { put_u32be(out_.data() + at, static_cast<uint32_t>(out_.size() - at)); }

private:
    std::vector<uint8_t>& out_;
};

struct Movie_Figures {
    uint32_t ts = 600;  // movie time scale
    uint32_t d = 0;     // movie duration
    uint32_t w = 0, h = 0;
    uint32_t v = 1;   // vertical scale of the video track
    uint32_t vh = 0;  // reference height of the text track
};

Movie_Figures Figures(const QT_INF_STRUCT_H& q) {
    Movie_Figures f;
    // A 30-frame file gets 600 units a second and a 25-frame file 500, so 20 units are one frame
    // in both. 900 frames at 30 then last 18 000 units, or 30 s.
    f.ts = (q.frame_25 ? 25u : 30u) * kQtVideoSampleDuration;
    // Every sample lasts 20 units, so the samples' own length is the
    // duration: (last - first stamp) x TS would cut the last second off.
    f.d = q.frame_count * kQtVideoSampleDuration;
    f.w = q.width;
    f.h = q.height;
    // Factors 1, 1, 2, 1 double the height and 2, 1, 2, 1 leave it, because both directions grow
    // alike. The zero test guards the division.
    f.v = q.aspect[0] ? q.aspect[2] / q.aspect[0] : 1;
    // Height as shown, used to place the time text: 704 x 240 with a vertical factor of 2 gives
    // 480. Pictures narrower than 640 keep their stored height.
    f.vh = (f.w < 640 || q.aspect[3] == 0) ? f.h : f.h * q.aspect[2] / q.aspect[3];
    return f;
}

// Goes row by row, with the right column in 2.30 and the rest in 16.16. Only the vertical scale d
// and the offset vary between callers.
void Matrix(Atoms& a, uint32_t d, uint32_t x, uint32_t y) {
    a.u32(kFixedOne), a.u32(0), a.u32(0);
    a.u32(0), a.u32(d), a.u32(0);
    a.u32(x), a.u32(y), a.u32(kFixedOne230);
}

// x, y, width, height and matrix_d go out as given, so callers shift them to 16.16 first. Layer
// and volume keep their low 16 bits, which makes 0xFFFF a layer of -1.
void Tkhd(Atoms& a, uint32_t created, uint32_t modified, uint32_t track, uint32_t duration,
          uint32_t layer, uint32_t volume, uint32_t matrix_d, uint32_t x, uint32_t y,
          uint32_t width, uint32_t height) {
    const size_t at = a.open("tkhd");
    a.u32(0x0000000F);
    a.u32(created), a.u32(modified), a.u32(track), a.u32(0), a.u32(duration);
    a.zeros(8);
    a.u16(layer), a.u16(0), a.u16(volume), a.u16(0);
    Matrix(a, matrix_d, x, y);
    a.u32(width), a.u32(height);
    a.close(at);
}

// One edit from media time 0 that spans `duration` in movie units; `rate` is 16.16.
void Edts(Atoms& a, uint32_t duration, uint32_t rate) {
    const size_t edts = a.open("edts");
    const size_t elst = a.open("elst");
    a.u32(0), a.u32(1), a.u32(duration), a.u32(0), a.u32(rate);
    a.close(elst);
    a.close(edts);
}

// The duration is in units of this track's own scale, not the movie's: 16 000 at a scale of 8 000
// is 2 s.
void Mdhd(Atoms& a, uint32_t created, uint32_t modified, uint32_t scale, uint32_t duration) {
    const size_t at = a.open("mdhd");
    a.u32(0), a.u32(created), a.u32(modified), a.u32(scale), a.u32(duration);
    a.u16(0), a.u16(0);
    a.close(at);
}

void Hdlr(Atoms& a, const char (&type)[5], const char (&subtype)[5], const char (&maker)[5],
          uint32_t flags, uint32_t mask, const uint8_t (&name)[24]) {
    const size_t at = a.open("hdlr");
    a.u32(0);
    a.tag(type), a.tag(subtype), a.tag(maker);
    a.u32(flags), a.u32(mask);
    a.bytes(name, 24);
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

// Needs q.avcc, the picture size and the tables filled. The stored height goes into the track and
// the vertical scale into the matrix, so the stretch is applied once.
void Video_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    Tkhd(a, 0, kVideoTime, 1, f.d, 0, 0, f.v << 16, 0, 0, f.w << 16, f.h << 16);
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
    Edts(a, f.d, kFixedOne);
    const size_t mdia = a.open("mdia");
    Mdhd(a, kVideoTime, kVideoTime, f.ts, f.d);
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
    // The codec name fills a fixed 32-byte field: 1 length byte, 5 letters, 26 zeros.
    a.u8(5);
    a.bytes(reinterpret_cast<const uint8_t*>("H.264"), 5);
    a.zeros(26);
    a.u16(24), a.u16(0xFFFF);
    const size_t clap = a.open("clap");
    a.u32(f.w), a.u32(1), a.u32(f.h), a.u32(1), a.u32(0), a.u32(1), a.u32(0), a.u32(1);
    a.close(clap);
    const size_t avcc = a.open("avcC");
    a.u8(0x01), a.u8(0), a.u8(0), a.u8(0), a.u8(0x03), a.u8(0x01);
    // avcc_len must not be negative, since the cast would turn it into a huge count; Start_File
    // sets 0 when MakeHeader fails.
    a.bytes(q.avcc, static_cast<size_t>(q.avcc_len));
    a.close(avcc);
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

// The media runs at 8 000 units a second with one byte a unit, while the track header and the edit
// use the movie's duration.
void Audio_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    Tkhd(a, kAudioCreated, kAudioTime, 3, f.d, 0xFFFF, 0x0100, kFixedOne, 0, 0, 0, 0);
    Edts(a, f.d, kFixedOne);
    const size_t mdia = a.open("mdia");
    Mdhd(a, kAudioTime, kAudioTime, 8000, q.audio_bytes);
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
    // add_Audio_Size_Buf is called only where the chunk length changes: chunks of 160, 160 and 80
    // samples give entries starting at chunks 1 and 3.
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

// Places a 160 x 16 box in the lower right corner: for a 704-wide picture with a reference height
// of 480 it starts at 544, 464. Layer 0xFFFF is -1, in front of the video's 0.
void Text_Trak(const QT_Writer& wr, const Movie_Figures& f, Atoms& a) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const size_t trak = a.open("trak");
    Tkhd(a, kTextCreated, kVideoTime, 2, f.d, 0xFFFF, 0, kFixedOne, (f.w - 160) << 16,
         (f.vh - 16) << 16, 160u << 16, 16u << 16);
    Edts(a, f.d, 0x00000064);
    const size_t mdia = a.open("mdia");
    // The scale is 655.36 times the duration, split so that integers suffice. At 65 536 frames the
    // duration is 1 310 720 and the result 858 993 459, still inside 32 bits.
    Mdhd(a, kVideoTime, kVideoTime, f.d * 655 + (f.d * 36) / 100, f.d);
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
    // The samples share the track's duration, one per second.
    const uint32_t each = q.text_count ? f.d / q.text_count : 0;
    // 18 000 units over 31 texts give 580 each, with 20 left unassigned. The 1 keeps the duration
    // from being zero when there are more texts than units.
    Stts(a, q.text_count, each ? each : 1);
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

// Appends to `out` and leaves what is already there. Sample offsets in the tables are absolute
// file positions, so they do not depend on where the moov lands.
void QT_Build_moov(const QT_Writer& wr, std::vector<uint8_t>& out) {
    const QT_INF_STRUCT_H& q = wr.QTI;
    const Movie_Figures f = Figures(q);
    Atoms a(out);
    const size_t moov = a.open("moov");
    const size_t mvhd = a.open("mvhd");
    a.u32(0), a.u32(q.first_stamp), a.u32(q.last_stamp), a.u32(f.ts), a.u32(f.d);
    a.u32(kFixedOne), a.u16(0);
    a.bytes(reinterpret_cast<const uint8_t*>("kivo\x02\x01\0\0\0\0"), 10);
    Matrix(a, kFixedOne, 0, 0);
    a.u32(0), a.u32(0), a.u32(0), a.u32(f.d), a.u32(0), a.u32(0), a.u32(3);
    a.close(mvhd);
    Video_Trak(wr, f, a);
    if (q.audio_chunks > 0) Audio_Trak(wr, f, a);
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
