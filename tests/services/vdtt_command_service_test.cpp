/*
 * Plays the recorder against the client's title service: records built by hand go in through
 * Arrive, what the client answers comes out of Take_Queued, and Read_Sent splits it into fields
 * for checking. Two directions are covered, the upload that the recorder drives by asking for one
 * chunk after another, and the download that the client drives by answering each chunk with a
 * request for the next. Sizes, field offsets and area order are written out as plain numbers here,
 * so a wrong layout constant in the service cannot agree with itself. Further tests cover editing,
 * measuring and packing titles, and saving them to a file, where a refused load or save must leave
 * the old state whole.
 */
#include "services/vdtt_command_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/A_Function.h"
#include "services/inet_command_service.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Record;
using testing::ServicesTest;

constexpr uint32_t kSession = ServicesTest::kSession;

// The recorder's side of a VDTT record, from the byte tables: sub-head
// (session, operation, access, area) and a body of chunk head and data.
Bytes Vdtt(uint32_t operation, uint32_t access, uint32_t area, uint32_t offset, uint32_t length,
           const Bytes& data = {}, std::optional<uint32_t> sum = std::nullopt) {
    // The body is a 32-byte sub-head, a 32-byte chunk head and then the data, so data starts at
    // byte 64. Unset bytes stay zero.
    Bytes b(64 + data.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], operation);
    put_u32le(&b[8], access);
    put_u32le(&b[12], area);
    put_u32le(&b[32], offset);
    put_u32le(&b[36], length);
    // A caller passes its own sum to make a damaged record; otherwise the sum matches the data.
    put_u32le(&b[40], sum ? *sum : Check_Sum_Process(data.data(), data.size()));
    std::copy(data.begin(), data.end(), b.begin() + 64);
    return Record(kVdttTag, b);
}

// What the client sent, read as the recorder reads it.
struct Sent {
    uint32_t operation, access, area, offset, length, sum;
    Bytes data;
};
// Offsets here count from the start of the whole record and are 32 more than in Vdtt, which fills
// only the body: the operation at body byte 4 is read at 36, the chunk offset at 64 and the data
// from 96. A wrong tag or session fails the test but reading goes on, so the record must hold at
// least 96 bytes.
Sent Read_Sent(const Bytes& r) {
    EXPECT_EQ(get_u32le(&r[4]), kVdttTag);
    EXPECT_EQ(get_u32le(&r[32]), kSession);
    Sent s{get_u32le(&r[36]),
           get_u32le(&r[40]),
           get_u32le(&r[44]),
           get_u32le(&r[64]),
           get_u32le(&r[68]),
           get_u32le(&r[72]),
           Bytes(r.begin() + 96, r.end())};
    return s;
}

// The recorder's area sizes and order.
uint32_t Area_Size(uint32_t area) {
    // Areas 1 to 4 are the four image sets, and every other number gives the 1,160 bytes of the
    // title record. Together the five areas make 1160 + 50176 + 30976 + 20736 + 12544 = 115592
    // bytes, the total the upload tests expect.
    static const uint32_t kSets[] = {50176, 30976, 20736, 12544};
    return area >= 1 && area <= 4 ? kSets[area - 1] : 1160;
}
uint32_t Area_After(uint32_t area) {
    // The transfer order is 16, 1, 2, 3, 4, and then 0, which stands for the end.
    return area == 16 ? 1 : (area >= 1 && area < 4 ? area + 1 : 0);
}

// Every test starts with a recorder that reports 16 channels, because title changes are ignored
// while the count is 0. The state member refers into the engine of the base fixture, so changes
// made through it are what the service sees.
class VdttTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        put_u32le(f.e.inet.inet_pivot[0].second_reply + kInetChannelsAt, 16);
    }
    VDTT_PIVOT_STRUCT_H& state = f.e.vdtt.vdtt_pivot[0];
};

TEST_F(VdttTest, AnUploadAskedForByTheNextChunkRuleSendsEveryAreaWhole) {
    for (int c = 0; c < 4; ++c) {
        // The index runs on from channel 0 through the whole set, which relies on the channels'
        // images lying back to back. The pattern makes misplaced data visible: c tells the sets
        // apart, and one chunk further on the value has moved by 1152 * 7 mod 256 = 128, so a
        // chunk put in its neighbour's place does not compare equal.
        for (uint32_t i = 0; i < Title_Set_Bytes(c); ++i)
            state.image_set[c][0][i] = static_cast<uint8_t>(i * 7 + c);
    }
    VDTT_Text_Change(f.e, state, "Gate", 0);
    Video_Title_Apply(f.e, 0);
    EXPECT_EQ(state.title_request, kTitleRequestUpload);
    // The tick's first chunk.
    VDTT_Command(f.e, kSession, 0, 1, 16, 0, 1152);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> chunks;  // per area, the lengths
    std::vector<Bytes> received(17);
    // A full upload takes 2 + 44 + 27 + 18 + 11 = 102 chunks, so 200 rounds are enough and still
    // end a transfer that would go round for ever.
    for (int guard = 0; guard < 200; ++guard) {
        auto queued = Take_Queued();
        ASSERT_EQ(queued.size(), 1u);
        const Sent s = Read_Sent(queued[0]);
        ASSERT_EQ(s.operation, 0u);
        ASSERT_EQ(s.access, 1u);
        ASSERT_EQ(s.data.size(), s.length);
        EXPECT_EQ(s.sum, Check_Sum_Process(s.data.data(), s.data.size()));
        if (chunks.empty() || chunks.back().first != s.area) chunks.push_back({s.area, {}});
        chunks.back().second.push_back(s.length);
        Bytes& area = received[s.area];
        // Each chunk must start exactly where the bytes received so far end, which rules out gaps,
        // overlaps and chunks out of order.
        ASSERT_EQ(area.size(), s.offset);
        area.insert(area.end(), s.data.begin(), s.data.end());
        // The recorder asks for the next chunk, or says the upload is complete.
        uint32_t next = s.area, offset = s.offset + s.length;
        if (offset >= Area_Size(s.area)) next = Area_After(s.area), offset = 0;
        // The closing request for area 0 is held back until after the loop, so that the state at
        // 100 percent can be checked before the upload ends.
        if (next == 0) break;
        Arrive(Vdtt(1, 0, next, offset, std::min<uint32_t>(Area_Size(next) - offset, 1152)));
    }
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].first, 16u);
    EXPECT_EQ(chunks[0].second, (std::vector<uint32_t>{1152, 8}));
    EXPECT_EQ(chunks[1].first, 1u);
    EXPECT_EQ(chunks[1].second.size(), 44u);
    // 43 full chunks cover 49,536 of the 50,176 bytes of area 1, which leaves 640 for the 44th.
    EXPECT_EQ(chunks[1].second.back(), 640u);
    for (uint32_t area = 1; area <= 4; ++area) {
        EXPECT_EQ(chunks[area].first, area);
        EXPECT_EQ(received[area], Bytes(state.image_set[area - 1][0],
                                        state.image_set[area - 1][0] + Area_Size(area)));
    }
    // Title n starts at byte 4 + n * 64 of the record and ends at its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&received[16][4])), "Gate");
    EXPECT_EQ(state.sent_bytes, 115592u);
    EXPECT_EQ(VDTT_Snd_Percent(state), 100u);
    // Having sent everything does not end the upload; only the recorder's request for area 0 does.
    EXPECT_EQ(state.upload_active, 1u);
    Arrive(Vdtt(1, 0, 0, 0, 0));
    EXPECT_EQ(state.upload_active, 0u);
    EXPECT_EQ(VDTT_Snd_Percent(state), 0u);  // the completion leaves nothing to show
    EXPECT_TRUE(Take_Queued().empty());
}

// Checks the clipping of requests the recorder may get wrong. The length sent is the smallest of
// the length asked, 1,152 and what is left of the area: at offset 30000 of area 2 that is 30976 -
// 30000 = 976. The answer repeats the area and offset as asked, even for the unknown area 9.
TEST_F(VdttTest, AskedChunksAreCutToTheirArea) {
    struct Case {
        uint32_t area, offset, length, sent;
    };
    const Case cases[] = {
        {2, 30000, 1152, 976},  // the end of area 2
        {1, 60000, 1152, 0},    // beyond area 1: a head with length 0, no data
        {16, 1100, 1152, 60},   // the end of the title record
        {9, 0, 1152, 1152},     // an unknown area means the title record
        {3, 0, 5000, 1152},     // never more than a chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // Applying again sets sent_bytes back to 0, so the count at the end of the case is that of
        // this one answer.
        Video_Title_Apply(f.e, 0);  // each case a fresh upload
        Arrive(Vdtt(1, 0, c.area, c.offset, c.length));
        auto queued = Take_Queued();
        ASSERT_EQ(queued.size(), 1u);
        const Sent s = Read_Sent(queued[0]);
        EXPECT_EQ(s.area, c.area);
        EXPECT_EQ(s.offset, c.offset);
        EXPECT_EQ(s.length, c.sent);
        EXPECT_EQ(s.data.size(), c.sent);
        EXPECT_EQ(state.sent_bytes, c.sent);
    }
}

// Area 17 is the title record in one piece. The answer carries all 1,160 bytes although 1,152 were
// asked for, so the chunk limit does not apply to it.
TEST_F(VdttTest, TheRecorderAskingForTheRecordGetsItWhole) {
    VDTT_Text_Change(f.e, state, "Yard", 3);
    Arrive(Vdtt(0, 0, 17, 0, 1152));
    auto queued = Take_Queued();
    ASSERT_EQ(queued.size(), 1u);
    const Sent s = Read_Sent(queued[0]);
    EXPECT_EQ(s.operation, 1u);
    EXPECT_EQ(s.access, 1u);
    EXPECT_EQ(s.area, 17u);
    EXPECT_EQ(s.length, 1160u);
    ASSERT_EQ(s.data.size(), 1160u);
    EXPECT_EQ(s.sum, Check_Sum_Process(s.data.data(), 1160));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.data[4 + 3 * 64])), "Yard");
}

// Builds a record with title 0, the font name and the ratio set and all else zero. A title of 64
// bytes fills its slot with no ending zero, which lets a test check that the client puts one in.
Bytes Title_Record(const std::string& title0, int32_t ratio = 60) {
    Bytes r(1160, 0);
    std::memcpy(&r[4], title0.data(), std::min<size_t>(title0.size(), 64));
    std::memcpy(&r[1060], "DejaVu Sans", 11);
    put_u32le(&r[1132], static_cast<uint32_t>(ratio));
    return r;
}

TEST_F(VdttTest, ADownloadedRecordIsTakenOnlyWhenItsCheckSumMatches) {
    Arrive(Vdtt(1, 1, 17, 0, 1160, Title_Record("Front"), 12345));
    EXPECT_EQ(state.titles_received, 0u);
    EXPECT_EQ(VDTT_Title_Text(state, 0), "");

    Arrive(Vdtt(1, 1, 17, 0, 1160, Title_Record(std::string(64, 'x'))));
    EXPECT_EQ(state.titles_received, 1u);
    EXPECT_EQ(VDTT_Title_Text(state, 0), std::string(63, 'x'));  // byte 63 forced to 0
    EXPECT_EQ(VDTT_Font_Name(state), "DejaVu Sans");
    EXPECT_EQ(f.e.Setup_Write_flag, 5);

    // Longer than the record: cut to 1,160 bytes.
    Bytes longer = Title_Record("Back");
    // The sum sent with this record covers all 1,200 bytes, so the check has to run over the
    // length received, before the cut; a sum over the first 1,160 would not match.
    longer.resize(1200, 0x77);
    Arrive(Vdtt(1, 1, 17, 0, 1200, longer));
    EXPECT_EQ(VDTT_Title_Text(state, 0), "Back");
    EXPECT_EQ(state.title_data[1159], 0u);

    // A head claiming more data than arrived is not taken.
    Arrive(Vdtt(1, 1, 17, 0, 1160, Bytes(100, 'a'), 100 * 'a'));
    EXPECT_EQ(VDTT_Title_Text(state, 0), "Back");
    EXPECT_EQ(state.titles_received, 2u);
}

// The cases build on each other. The two chunks of area 16 make the title record complete, so the
// transfer counts as received when area 4 ends, although a chunk of area 1 was damaged on the way.
// Storing and going on are separate: a chunk that is not stored is still answered with the request
// after it, as 49152 + 1024 = 50176 ends area 1 and leads to area 2.
TEST_F(VdttTest, AChunkedTransferToTheClientIsStoredAndAnsweredWithTheNextChunk) {
    struct Case {
        uint32_t area, offset, length;
        bool good_sum;
        uint32_t next_area, next_offset, next_length;
    };
    const Case cases[] = {
        {16, 0, 1152, true, 16, 1152, 8},    {16, 1152, 8, true, 1, 0, 1152},
        {1, 49152, 1024, false, 2, 0, 1152},  // not stored, but the transfer goes on
        {4, 12288, 256, true, 0, 0, 1152},    // the last chunk: the end
        {2, 40000, 1152, true, 3, 0, 1152},   // beyond the area: nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + "@" + std::to_string(c.offset));
        Bytes data(c.length, 0x5C);
        const std::span<uint8_t> area = VDTT_Area(state, c.area);
        std::fill(area.begin(), area.end(), 0);
        // Clearing the waiting bytes does not undo the note of which ones arrived, which is why
        // the count of received titles still reaches 1 at the end.
        std::fill(std::begin(state.title_incoming), std::end(state.title_incoming), 0);
        Arrive(Vdtt(0, 1, c.area, c.offset, c.length, data,
                    c.good_sum ? std::nullopt : std::optional<uint32_t>(1)));
        // Chunks of the title record wait aside until the record is whole.
        const uint8_t* into = c.area == 16 ? state.title_incoming : area.data();
        // The offset is compared first because offset 40000 lies outside the 30,976 bytes of area
        // 2 and must not be read.
        const bool stored = c.offset < area.size() && into[c.offset] == 0x5C;
        EXPECT_EQ(stored, c.good_sum && c.offset < area.size());
        auto queued = Take_Queued();
        ASSERT_EQ(queued.size(), 1u);
        const Sent s = Read_Sent(queued[0]);
        EXPECT_EQ(s.operation, 1u);
        EXPECT_EQ(s.access, 0u);
        EXPECT_EQ(s.area, c.next_area);
        EXPECT_EQ(s.offset, c.next_offset);
        EXPECT_EQ(s.length, c.next_length);
    }
    EXPECT_EQ(state.titles_received, 1u);  // the transfer that reached its end
}

// A VDTT record of the sub-head alone: no body at all.
Bytes Vdtt_Head_Only(uint32_t operation, uint32_t access, uint32_t area) {
    Bytes b(32, 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], operation);
    put_u32le(&b[8], access);
    put_u32le(&b[12], area);
    return Record(kVdttTag, b);
}

// The end of area 4 closes a download, but the waiting titles replace the old ones only if each
// byte of the title record arrived undamaged. Counting chunks would not do: the second chunk sent
// twice makes two chunks and still leaves the first 1,152 bytes missing.
TEST_F(VdttTest, AChunkedTransferWithoutTheWholeTitleRecordIsRefused) {
    struct Chunk {
        uint32_t area, offset, length;
        bool good_sum = true;
    };
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        bool taken;
    };
    // 12543 + 1 = 12544 is the size of area 4, so this single byte is enough to reach the end of
    // the transfer.
    const Chunk last_of_4{4, 12543, 1};
    const Case cases[] = {
        {"one byte of area 4 in place of the titles", {last_of_4}, false},
        {"the first chunk of the titles, then the end", {{16, 0, 1152}, last_of_4}, false},
        {"the titles' second chunk damaged",
         {{16, 0, 1152}, {16, 1152, 8, false}, last_of_4},
         false},
        {"the titles' second chunk twice, never the first",
         {{16, 1152, 8}, {16, 1152, 8}, last_of_4},
         false},
        {"the whole titles, then the end", {{16, 0, 1152}, {16, 1152, 8}, last_of_4}, true},
    };
    const Bytes record = Title_Record("Gate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VDTT_Text_Change(f.e, state, "Kept", 0);
        VDTT_Text_Change(f.e, state, "Also kept", 1);
        // Begins a new transfer, so that title chunks from the case before cannot complete this
        // one.
        VDTT_Download_Start(state);
        // Both counters run on over the cases, so each case compares the difference.
        const uint32_t received = state.titles_received, refused = state.titles_refused;
        for (const Chunk& k : c.chunks) {
            Bytes data(k.length, 0);
            if (k.area == 16) {
                std::copy(record.begin() + k.offset, record.begin() + k.offset + k.length,
                          data.begin());
            }
            Arrive(Vdtt(0, 1, k.area, k.offset, k.length, data,
                        k.good_sum ? std::nullopt : std::optional<uint32_t>(7)));
            Take_Queued();
        }
        EXPECT_EQ(state.titles_received - received, c.taken ? 1u : 0u);
        EXPECT_EQ(state.titles_refused - refused, c.taken ? 0u : 1u);
        EXPECT_EQ(VDTT_Title_Text(state, 0), c.taken ? "Gate" : "Kept");
        // The new record holds title 0 only. Once taken it replaces the old one as a whole, which
        // empties title 1; when it is refused, both old titles stay.
        EXPECT_EQ(VDTT_Title_Text(state, 1), c.taken ? "" : "Also kept");
    }
}

// The chunks an honest recorder asks for, by the next-chunk rule, after the
// client's own first chunk of the title record.
std::vector<std::array<uint32_t, 3>> Every_Chunk_After_The_First() {
    // Gives 101 requests, from {16, 1152, 8} up to the last chunk of area 4. With the first chunk,
    // which the client sends unasked, they cover all 115,592 bytes once.
    std::vector<std::array<uint32_t, 3>> asks;
    uint32_t area = 16, offset = 1152;
    while (area != 0) {
        asks.push_back({area, offset, std::min<uint32_t>(Area_Size(area) - offset, 1152)});
        offset += asks.back()[2];
        if (offset >= Area_Size(area)) area = Area_After(area), offset = 0;
    }
    return asks;
}

// Completeness goes by which bytes went out, not by how many chunks or bytes were sent. Repeating
// area 1's first chunk 101 times equals the honest number of requests, and 102 * 1152 = 117504
// bytes even exceeds the total, yet most of the titles were never sent.
TEST_F(VdttTest, AnUploadIsCompleteOnlyWhenEveryByteWentOut) {
    using Asks = std::vector<std::array<uint32_t, 3>>;
    const Asks every = Every_Chunk_After_The_First();
    Asks area_1_again(101, {1, 0, 1152});
    Asks one_missing = every;
    one_missing.erase(one_missing.begin() + 80);  // a chunk of area 2
    Asks twice;
    for (const auto& a : every) twice.insert(twice.end(), {a, a});
    struct Case {
        const char* name;
        Asks asks;
        bool complete;
    };
    const Case cases[] = {
        {"area 1 at offset 0, 101 times", area_1_again, false},
        {"every chunk but one", one_missing, false},
        {"nothing after the first chunk", {}, false},
        {"every chunk, each asked twice", twice, true},
        {"every chunk once", every, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Video_Title_Apply(f.e, 0);
        VDTT_Command(f.e, kSession, 0, 1, 16, 0, 1152);  // the tick's first chunk
        Take_Queued();
        uint32_t most = 0;
        for (const auto& [area, offset, length] : c.asks) {
            Arrive(Vdtt(1, 0, area, offset, length));
            Take_Queued();
            most = std::max(most, state.sent_bytes);
        }
        // A byte sent twice counts once, so the progress never passes the total even when each
        // chunk is asked for twice.
        EXPECT_LE(most, 115592u);
        EXPECT_EQ(VDTT_Snd_Percent(state) == 100, c.complete);
        Arrive(Vdtt(1, 0, 0, 0, 0));
        EXPECT_EQ(state.upload_active, 0u);
        // The recorder's closing request ends the upload either way; what differs is whether it is
        // recorded as failed.
        EXPECT_EQ(state.upload_failed, c.complete ? 0u : kTitleUploadIncomplete);
        EXPECT_EQ(VDTT_Snd_Percent(state), 0u);
    }
}

TEST_F(VdttTest, RequestsThatNeedNoBodyAreTakenAsTheSubHeadAlone) {
    // The end of an upload.
    Video_Title_Apply(f.e, 0);
    // Marks each byte as sent without going through the 102 chunks, so that the closing request
    // finds a complete upload.
    state.sent.bytes.set();  // everything went out
    Arrive(Vdtt_Head_Only(1, 0, 0));
    EXPECT_EQ(state.upload_active, 0u);
    EXPECT_EQ(state.upload_failed, 0u);
    // A request for the whole record.
    VDTT_Text_Change(f.e, state, "Quay", 2);
    Arrive(Vdtt_Head_Only(0, 0, 17));
    auto queued = Take_Queued();
    ASSERT_EQ(queued.size(), 1u);
    const Sent s = Read_Sent(queued[0]);
    EXPECT_EQ(s.operation, 1u);
    EXPECT_EQ(s.length, 1160u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.data[4 + 2 * 64])), "Quay");
    // A chunk request or a chunk without its chunk head is nothing.
    Arrive(Vdtt_Head_Only(1, 0, 3));
    Arrive(Vdtt_Head_Only(0, 1, 16));
    EXPECT_TRUE(Take_Queued().empty());
}

// The ratio is a signed number on the client's side, so 0x80000000 and 0xFFFFFFFF arrive as
// negative values and fall back to 60 like those that are too large. The limits 10 and 100
// themselves are allowed.
TEST_F(VdttTest, AFontRatioFromTheRecorderOutside10To100IsTakenAs60) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {150000, 60}, {0x7FFFFFFF, 60}, {0x80000000, 60}, {0xFFFFFFFF, 60}, {0, 60},
        {9, 60},      {101, 60},        {10, 10},         {100, 100},
    };
    for (const auto& [sent, taken] : cases) {
        SCOPED_TRACE(sent);
        Bytes record = Title_Record("Gate");
        // The ratio has to be in place before Vdtt adds up the data, or the record would be
        // refused for its sum and the ratio never looked at.
        put_u32le(&record[1132], sent);
        Arrive(Vdtt(1, 1, 17, 0, 1160, record));
        EXPECT_EQ(Title_Font_Ratio(Title_Data_View(state.title_data, kTitleDataSize)), taken);
        EXPECT_EQ(get_i32le(state.title_data + 1132), taken);  // never sent back out of range
    }
}

// A slot has 64 bytes, the last for the ending zero. 62 letters and a two-byte character need 64,
// so the whole character goes and 62 bytes stay, while 61 letters and the same character fit
// exactly in 63. A cut at byte 63 alone would leave half a character behind.
TEST_F(VdttTest, TitlesAreCutTo63BytesBeforeAnySplitCharacter) {
    struct Case {
        std::string text;
        std::string kept;
    };
    const std::string e_acute = "\xC3\xA9";   // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const Case cases[] = {
        {std::string(70, 'a'), std::string(63, 'a')},
        {std::string(62, 'a') + e_acute, std::string(62, 'a')},
        {std::string(61, 'a') + e_acute, std::string(61, 'a') + e_acute},
        {std::string(61, 'a') + euro, std::string(61, 'a')},
        {std::string(60, 'a') + euro + "b", std::string(60, 'a') + euro},
    };
    for (const Case& c : cases) {
        VDTT_Text_Change(f.e, state, c.text.c_str(), 5);
        EXPECT_EQ(VDTT_Title_Text(state, 5), c.kept) << c.text.size();
    }
}

// With 8 channels reported, 7 is the last one that can be changed. A count of 0 means that no
// channel is known, so even channel 0 is refused.
TEST_F(VdttTest, TitleChangesNeedAKnownChannelBelowTheRecordersCount) {
    put_u32le(f.e.inet.inet_pivot[0].second_reply + kInetChannelsAt, 8);
    VDTT_Text_Change(f.e, state, "seven", 7);
    VDTT_Text_Change(f.e, state, "eight", 8);
    EXPECT_EQ(VDTT_Title_Text(state, 7), "seven");
    EXPECT_EQ(VDTT_Title_Text(state, 8), "");
    put_u32le(f.e.inet.inet_pivot[0].second_reply + kInetChannelsAt, 0);
    VDTT_Text_Change(f.e, state, "none", 0);
    EXPECT_EQ(VDTT_Title_Text(state, 0), "");
}

TEST_F(VdttTest, FontSizeRatiosOutside10To100Become60) {
    for (auto [given, stored] : {std::pair{5, 60}, std::pair{10, 10}, std::pair{100, 100},
                                 std::pair{101, 60}, std::pair{-40, 60}}) {
        EXPECT_EQ(Video_Title_FontSize_Change(state, given), stored);
        EXPECT_EQ(get_i32le(state.title_data + 1132), stored);
    }
}

// RGBA pixels, all dark, with helpers to light one.
struct Image {
    uint32_t w, h;
    std::vector<uint8_t> px;
    // Four bytes a pixel, row by row from the top. Set does not check its arguments, so x and y
    // must lie inside the image.
    Image(uint32_t width, uint32_t height) : w(width), h(height), px(width * height * 4, 0) {}
    void Set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &px[(y * w + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
};

// Any green above 0 counts as lit. Width and height are differences between the outermost lit
// pixels, 40 - 10 = 30 and 20 - 5 = 15, not counts of columns and rows. Taking off left and top
// moves the lit box itself to the middle: x is 161 - 10 = 151 and y is 14 - 5 = 9.
TEST_F(VdttTest, MeasuringFindsTheLitBoxAndCentresItInEachSizeClass) {
    Image m(352, 72);
    m.Set(10, 5, 0, 200, 0);
    m.Set(40, 20, 0, 1, 0);
    m.Set(300, 12, 255, 0, 255);  // red and blue only: not part of the title
    // A ratio out of range is put right in the record by showing the image, not only when the user
    // changes it.
    put_u32le(state.title_data + 1132, 5);
    // The engine gets a bare pointer into the test's own pixels, so the image has to live until it
    // has been shown.
    f.e.vdtt.title_image[1].pixels = m.px.data();
    Show_Title_Image(f.e, state, 1, 2);
    EXPECT_EQ(get_i32le(state.title_data + 1132), 60);
    const Title_Metrics& t = state.text_metrics[2][1];
    EXPECT_EQ(t.left, 10);
    EXPECT_EQ(t.top, 5);
    EXPECT_EQ(t.width, 30);
    EXPECT_EQ(t.height, 15);
    EXPECT_EQ(f.e.vdtt.title_image[1].x, ((352 - 30) >> 1) - 10);
    EXPECT_EQ(f.e.vdtt.title_image[1].y, ((44 - 15) >> 1) - 5);

    // Nothing lit: left stays at the middle, the height is the image's.
    Image empty(352, 72);
    f.e.vdtt.title_image[3].pixels = empty.px.data();
    Show_Title_Image(f.e, state, 3, 2);
    EXPECT_EQ(state.text_metrics[2][3].top, -1);
    EXPECT_EQ(state.text_metrics[2][3].left, 176);
    EXPECT_EQ(state.text_metrics[2][3].height, 72);

    // Wider than the image: drawn from its left edge.
    Image wide(352, 72);
    wide.Set(3, 30, 0, 9, 0);
    // The lit box is 340 - 3 = 337 wide.
    wide.Set(340, 30, 0, 9, 0);
    f.e.vdtt.title_image[3].pixels = wide.px.data();
    Show_Title_Image(f.e, state, 3, 1);
    EXPECT_EQ(f.e.vdtt.title_image[3].x, 0);
}

// Pixel (x, y) belongs in word y * 7 + x / 32 at bit x % 32, lowest bit first, with the words
// stored little-endian. So (5, 1) is bit 5 of word 7, at byte 28, and (223, 27) is bit 31 of word
// 195, at byte 780, the last of the 784 bytes.
TEST_F(VdttTest, PackingPutsEachGreenPixelAtItsBitOfTheRightWord) {
    // Size class 3: 224 x 28, rows of seven words, channel 4's image.
    Image img(224, 28);
    img.Set(0, 0, 0, 255, 0);       // word 0, bit 0
    img.Set(31, 0, 0, 1, 0);        // word 0, bit 31
    img.Set(33, 0, 0, 128, 0);      // word 1, bit 1
    img.Set(5, 1, 0, 255, 0);       // row 1: word 7, bit 5
    img.Set(223, 27, 0, 255, 0);    // the last bit of the image
    img.Set(100, 10, 255, 0, 255);  // red and blue: not lit
    // Starting from a dirty image shows that dark pixels are written as 0 too; packing that only
    // set bits would leave these and spoil the count of five.
    std::memset(state.image_set[3][4], 0xEE, 784);
    f.e.vdtt.title_image[3].pixels = img.px.data();
    Image_To_Title_Image_t(f.e, state, 0, 4, 3);
    const uint8_t* bits = state.image_set[3][4];
    EXPECT_EQ(get_u32le(bits), 0x80000001u);
    EXPECT_EQ(get_u32le(bits + 4), 0x2u);
    EXPECT_EQ(get_u32le(bits + 28), 0x20u);
    EXPECT_EQ(get_u32le(bits + 780), 0x80000000u);
    uint32_t lit = 0;
    for (int i = 0; i < 784; ++i) lit += static_cast<uint32_t>(__builtin_popcount(bits[i]));
    EXPECT_EQ(lit, 5u);
    EXPECT_EQ(state.image_set[3][3][783], 0u);  // the neighbours are untouched
    EXPECT_EQ(state.image_set[3][5][0], 0u);
}

// The expected sum is 198. The bytes set are the first of the first set and the last of the last
// set, so a range that starts late or ends early is noticed. The sum's own field at 1144 must be
// left out, or its old value would add 4 * 255.
TEST_F(VdttTest, TheTitleCheckSumCoversTheRecordAndTheFourSets) {
    VDTT_Text_Change(f.e, state, "AB", 0);  // 65 + 66
    put_u32le(state.title_data + 1132, 60);
    put_u32le(state.title_data + 1144, 0xFFFFFFFF);  // replaced, not added
    state.image_set[0][0][0] = 3;
    state.image_set[3][15][783] = 4;
    Video_Title_Apply(f.e, 0);
    EXPECT_EQ(get_u32le(state.title_data + 1144), 65u + 66u + 60u + 3u + 4u);
    EXPECT_EQ(state.total_bytes, 115592u);
    EXPECT_EQ(state.sent_bytes, 0u);
}

TEST_F(VdttTest, AnUploadTheRecorderStopsAskingForFailsAfterThirtySeconds) {
    Video_Title_Apply(f.e, 0);
    f.time.advance_ms(29000);
    VDTT_Check_Upload_Timeout(f.e, state);
    EXPECT_EQ(state.upload_active, 1u);
    Arrive(Vdtt(1, 0, 16, 1152, 8));  // a request restarts the wait
    Take_Queued();
    f.time.advance_ms(29000);
    VDTT_Check_Upload_Timeout(f.e, state);
    EXPECT_EQ(state.upload_active, 1u);
    // Exactly 30 seconds after the last request the upload fails. 59 seconds have passed since it
    // began, so the wait is measured from the request and not from the start.
    f.time.advance_ms(1000);
    VDTT_Check_Upload_Timeout(f.e, state);
    EXPECT_EQ(state.upload_active, 0u);
    EXPECT_EQ(state.upload_failed, 1u);
    EXPECT_EQ(VDTT_Snd_Percent(state), 0u);
    Video_Title_Apply(f.e, 0);
    // A new upload clears the failure of the one before.
    EXPECT_EQ(state.upload_failed, 0u);
}

// Gives each test a folder of its own, named after the process and the test, so tests that run at
// the same time do not share files.
class VdttFileTest : public VdttTest {
protected:
    void SetUp() override {
        VdttTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("vdtt_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "titles.vdt").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Bytes File_Bytes() {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Write_Bytes(const Bytes& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::filesystem::path dir;
    std::string path;
};

// The file is a 16-byte header followed by five chunks, each an 8-byte head and its area: 16 + 5 *
// 8 + 115592 = 115648 bytes. The size in a chunk's head includes the head itself. The title record
// comes first, then the image sets in the order of an upload.
TEST_F(VdttFileTest, SavedTitlesLoadBackAndTheFileHasItsLayout) {
    VDTT_Text_Change(f.e, state, "North gate", 0);
    VDTT_Text_Change(f.e, state, "Dock 4", 15);
    Video_Title_FontSize_Change(state, 80);
    state.image_set[1][0][0] = 0xA5;
    ASSERT_EQ(Video_Title_Save_File(state, path.c_str()), 0);
    const Bytes b = File_Bytes();
    ASSERT_EQ(b.size(), 115648u);
    EXPECT_EQ(get_u32le(&b[0]), 115648u);
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "VDTT");
    EXPECT_EQ(get_u32le(&b[8]), 0x1000003u);
    EXPECT_EQ(get_u32le(&b[12]), 5u);
    size_t at = 16;
    for (uint32_t area : {16u, 1u, 2u, 3u, 4u}) {
        EXPECT_EQ(get_u32le(&b[at]), Area_Size(area) + 8);
        EXPECT_EQ(get_u32le(&b[at + 4]), area);
        at += Area_Size(area) + 8;
    }
    EXPECT_EQ(b[16 + (1160 + 8) + (50176 + 8) + 8], 0xA5);  // area 2's first byte
    // The file is written under this second name first, and nothing of it may remain after a save
    // that worked.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // The titles are changed after the save, so the values checked below can only come from the
    // file.
    VDTT_Text_Change(f.e, state, "changed", 0);
    Video_Title_FontSize_Change(state, 40);
    f.e.Setup_Write_flag = 0;
    ASSERT_EQ(Video_Title_Load_File(f.e, state, path.c_str()), 0);
    EXPECT_EQ(VDTT_Title_Text(state, 0), "North gate");
    EXPECT_EQ(VDTT_Title_Text(state, 15), "Dock 4");
    EXPECT_EQ(get_i32le(state.title_data + 1132), 80);
    EXPECT_EQ(f.e.Setup_Write_flag, 5);
}

// Each broken file must be refused with its own reason and without touching the titles or the
// write flag. All of them but the shortest hold titles different from the current one, so a load
// that checks too late would show.
TEST_F(VdttFileTest, AFileThatFailsItsChecksIsIgnoredAndSaysWhy) {
    VDTT_Text_Change(f.e, state, "Kept", 0);
    ASSERT_EQ(Video_Title_Save_File(state, path.c_str()), 0);
    const Bytes good = File_Bytes();
    struct Case {
        const char* name;
        Bytes bytes;
        const char* why;
    };
    Bytes old_version = good;
    put_u32le(&old_version[8], 0x1000002);
    Bytes lower_tag = good;
    std::memcpy(&lower_tag[4], "vdtt", 4);
    Bytes bad_tag = good;
    std::memcpy(&bad_tag[4], "VDTX", 4);
    Bytes bad_size = good;
    // Byte 16 holds the size of the first chunk, 1168 in a good file. 1000 less the 8 bytes of the
    // head gives the 992 in the case's name.
    put_u32le(&bad_size[16], 1000);
    // The title record takes up bytes 24 to 1183, so a file of 600 bytes ends inside it.
    Bytes cut(good.begin(), good.begin() + 600);
    const Case cases[] = {
        {"version 0x1000002", old_version, "version"},
        {"another tag", bad_tag, "not a title file"},
        {"a title record of 992 bytes", bad_size, "wrong size"},
        {"cut inside the titles", cut, "cut short"},
        {"only a header", Bytes(good.begin(), good.begin() + 10), "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write_Bytes(c.bytes);
        VDTT_Text_Change(f.e, state, "Unchanged", 0);
        f.e.Setup_Write_flag = 0;
        const char* why = nullptr;
        EXPECT_EQ(Video_Title_Load_File(f.e, state, path.c_str(), &why), -1);
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
        EXPECT_EQ(VDTT_Title_Text(state, 0), "Unchanged");
        EXPECT_EQ(f.e.Setup_Write_flag, 0);
    }
    // Small letters in the tag are accepted, so this file loads and brings back the title it was
    // saved with.
    Write_Bytes(lower_tag);
    EXPECT_EQ(Video_Title_Load_File(f.e, state, path.c_str()), 0);
    EXPECT_EQ(VDTT_Title_Text(state, 0), "Kept");
}

// A save that fails before its new file is ready must leave the existing one byte for byte as it
// was. A folder that does not exist is an error as well; the save does not create it.
TEST_F(VdttFileTest, AFailedSaveLeavesTheOldFileWhole) {
    VDTT_Text_Change(f.e, state, "First", 0);
    ASSERT_EQ(Video_Title_Save_File(state, path.c_str()), 0);
    const Bytes before = File_Bytes();
    // The file beside it cannot be made: a directory is in its way.
    std::filesystem::create_directory(path + ".part");
    VDTT_Text_Change(f.e, state, "Second", 0);
    const char* why = nullptr;
    EXPECT_EQ(Video_Title_Save_File(state, path.c_str(), &why), -1);
    EXPECT_NE(why, nullptr);
    EXPECT_EQ(File_Bytes(), before);
    const std::string missing = (dir / "no" / "such.vdt").string();
    EXPECT_EQ(Video_Title_Save_File(state, missing.c_str(), &why), -1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace vistrel
