// The recorder's channel titles: an upload driven chunk by chunk with the
// next-chunk rule, the download of the title data record, malformed VDTT
// records counted as protocol errors, damaged uploads refused, and the
// titles kept in the settings file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "sim_session_fixture.h"
#include "sim_title_upload.h"

namespace vistrel::sim::testing {
namespace {

// Needed after a finished record is altered, so that the recorder gets past the record sum and
// meets the fault the test is about.
void Reseal_Record(std::vector<uint8_t>& rec) {
    put32(rec, 8, record_sum(rec.data() + 32, rec.size() - 32));
}

class Titles_Test : public Session_Fixture {
protected:
    // Never cleared, so in a test that calls Make several times it holds the lines of all the
    // recorders so far.
    std::vector<std::string> log;
    // Options whose log keeps the lines, so that a failure shows the
    // protocol errors found.
    RecorderOptions Options() {
        RecorderOptions o = Test_Options(&now_ms);
        o.log = [this](const std::string& line) { log.push_back(line); };
        return o;
    }
    // Every test starts with a recorder made from these options; one that needs others calls Make
    // again before Connect.
    void SetUp() override { Make(Options()); }
    std::string Log_Text() const {
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        return all;
    }
    std::function<Parsed_Answer(const std::vector<uint8_t>&)> Exchanger() {
        return [this](const std::vector<uint8_t>& p) { return Exchange(p); };
    }
    // The fixture's connect bodies are not the fixed ones: protocol errors
    // are counted from the end of the connect.
    uint64_t connect_errors = 0;
    // Hides the fixture's own Connect, so the tests get the one that takes the base count. It has
    // to run after each Make and before Errors is read, or the difference is taken against another
    // session's count.
    void Connect() {
        Session_Fixture::Connect();
        connect_errors = session->Info().protocol_errors;
    }
    uint64_t Errors() const { return session->Info().protocol_errors - connect_errors; }
    // The images of a size class lie back to back from channel 0, so one pointer reaches the whole
    // set: class 0 is 16 images of 3136 bytes, 50176 in all. Class n is upload area n + 1.
    std::vector<uint8_t> Stored_Set(int size_class) const {
        const uint8_t* first = core->titles.Image(size_class, 0);
        return std::vector<uint8_t>(first, first + kSetBytes[size_class]);
    }
    bool Stored_Equals(const Title_Upload_Data& u) const {
        for (int s = 0; s < 4; ++s)
            if (Stored_Set(s) != u.sets[static_cast<size_t>(s)]) return false;
        // Compares all 1160 bytes, the title check sum included.
        return core->titles.Data() == u.data;
    }
};

TEST_F(Titles_Test, AnUploadIsDrivenChunkByChunkInAreaOrderAndStoredAsSent) {
    Connect();
    // The third title is empty on purpose: it must keep its slot, so that "Store room" stays
    // channel 3. The second holds a two-byte UTF-8 character.
    Title_Upload_Data u = Make_Upload({"Gate", "Hof \xC3\xBC", "", "Store room"});
    bool ended = false;
    const std::vector<Sent_Chunk> sent = Drive_Upload(client, u, Exchanger(), &ended);
    ASSERT_TRUE(ended) << "the recorder never asked for area 0";

    // Per area in the order sent: chunks, the length of the last one.
    struct Area_Run {
        uint32_t area;
        size_t chunks;
        uint32_t last;
    };
    // Each area is cut into chunks of 1152 bytes. The data record is 1152 + 8; set 1 is 43 x 1152
    // + 640, hence 44 chunks. Set 3 is exactly 18 x 1152, so its last chunk is full and no empty
    // one may follow.
    const std::vector<Area_Run> want = {
        {16, 2, 8}, {1, 44, 640}, {2, 27, 1024}, {3, 18, 1152}, {4, 11, 1024}};
    std::vector<Area_Run> got;
    uint64_t total = 0;
    for (const Sent_Chunk& c : sent) {
        // A new run opens whenever the area changes, so an area that is visited twice adds an
        // entry and fails the size check below.
        if (got.empty() || got.back().area != c.area) got.push_back({c.area, 0, 0});
        ++got.back().chunks;
        got.back().last = c.length;
        total += c.length;
        // Only the chunk that reaches the end of its area may be shorter than 1152 bytes.
        EXPECT_TRUE(c.length == 1152 || c.offset + c.length == u.Area(c.area).size())
            << "area " << c.area << " at " << c.offset;
    }
    // Must stop the test on failure, since the loop indexes `got` by the size of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].area, want[i].area) << i;
        EXPECT_EQ(got[i].chunks, want[i].chunks) << "area " << want[i].area;
        EXPECT_EQ(got[i].last, want[i].last) << "area " << want[i].area;
    }
    // The record and the four sets: 1160 + 50176 + 30976 + 20736 + 12544, so nothing was sent
    // twice or left out.
    EXPECT_EQ(total, 115592u);
    EXPECT_TRUE(Stored_Equals(u));
    EXPECT_EQ(core->titles.Title(1), "Hof \xC3\xBC");
    EXPECT_EQ(Errors(), 0u) << Log_Text();
}

TEST_F(Titles_Test, ADownloadIsAnsweredWithTheWholeTitleDataRecord) {
    RecorderOptions o = Options();
    // The third title has 65 characters, two more than fit beside the ending zero.
    o.titles = {"Gate", "", "A title far longer than the sixty-three bytes a title field holds"};
    Make(o);
    Connect();
    auto download = [&] {
        // The request names 1152 bytes, yet the answer must carry the whole record of 1160 in one
        // piece.
        Parsed_Answer a = Exchange(client.Head(5, client.Vdtt_Read(0, 17, 0, 1152)));
        const auto vdtt = a.with_tag("VDTT");
        EXPECT_EQ(vdtt.size(), 1u);
        // The EXPECT above does not stop the lambda, so this return keeps vdtt[0] from being read
        // in an empty list; the size check after the call then fails.
        if (vdtt.empty()) return std::vector<uint8_t>{};
        const Answer_Record& r = *vdtt[0];
        EXPECT_TRUE(r.sum_ok);
        EXPECT_EQ(r.word(36), 1u) << "operation: whole record";
        EXPECT_EQ(r.word(40), 1u) << "access: Write";
        EXPECT_EQ(r.word(44), 17u) << "area";
        EXPECT_EQ(r.bytes.size(), 64u + 32 + 1160);
        EXPECT_EQ(r.word(64), 0u);
        EXPECT_EQ(r.word(68), 1160u);
        // The chunk head takes bytes 64 to 95, its sum at 72; the data starts at 96.
        EXPECT_EQ(r.word(72), byte_sum(r.bytes.data() + 96, 1160));
        return std::vector<uint8_t>(r.bytes.begin() + 96, r.bytes.end());
    };
    std::vector<uint8_t> d = download();
    ASSERT_EQ(d.size(), 1160u);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.data() + 4), "Gate");
    EXPECT_EQ(d[4 + 64], 0);
    // Slot 2 starts at 4 + 2 x 64 = 132. Reading up to the first zero shows both the cut at 63
    // bytes and that the field is still ended.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 4 + 128)),
              std::string("A title far longer than the sixty-three bytes a title field holds")
                  .substr(0, 63));
    // Make_Upload writes another font name, so the second download cannot pass on the default
    // record.
    EXPECT_STREQ(reinterpret_cast<const char*>(d.data() + 1060), "Arial");
    EXPECT_EQ(le32(d.data() + 1132), 60u);

    // After an upload the download gives what was uploaded.
    Title_Upload_Data u = Make_Upload({"North", "South"});
    bool ended = false;
    Drive_Upload(client, u, Exchanger(), &ended);
    ASSERT_TRUE(ended);
    EXPECT_EQ(download(), u.data);
    EXPECT_EQ(Errors(), 0u) << Log_Text();
}

// Each record is sent by a connected client that has (where it matters)
// started an upload; each must be exactly one protocol error and change no
// stored title.
TEST_F(Titles_Test, MalformedVdttRecordsAreProtocolErrorsAndStoreNothing) {
    const Title_Upload_Data u = Make_Upload({"Gate"});
    const uint8_t* d = u.data.data();
    struct Case {
        const char* what;
        bool start_first;  // send the first chunk of an upload before
        // A function rather than finished bytes, because the session number is known only once the
        // case has connected.
        std::function<std::vector<uint8_t>(Test_Client&)> record;
    };
    const std::vector<Case> cases = {
        {"a chunk whose data sum is wrong", false,
         [&](Test_Client& c) {
             auto r = c.Vdtt_Write(0, 16, 0, d, 1152);
             put32(r, 64 + 8, 12345);
             Reseal_Record(r);
             return r;
         }},
        {"a chunk over 1152 bytes", false,
         [&](Test_Client& c) { return c.Vdtt_Write(0, 16, 0, d, 1160); }},
        {"a chunk past the end of its area", true,
         [&](Test_Client& c) { return c.Vdtt_Write(0, 16, 1152, d, 16); }},
        {"a chunk not the one asked for", true,
         [&](Test_Client& c) { return c.Vdtt_Write(0, 1, 0, d, 1152); }},
        {"a chunk outside an upload", false,
         [&](Test_Client& c) { return c.Vdtt_Write(0, 1, 1152, d, 1152); }},
        {"a chunk of an area no upload has", false,
         [&](Test_Client& c) { return c.Vdtt_Write(0, 9, 0, d, 100); }},
        {"reserved sub-head bytes set", false,
         [&](Test_Client& c) {
             auto r = c.Vdtt_Read(0, 17, 0, 1152);
             // Offset 48 is the last sub-head word that Record takes, zero in every VDTT record
             // the client builds. Only 64 bytes are summed here, so each one counts and the record
             // sum must be written again.
             put32(r, 48, 1);
             Reseal_Record(r);
             return r;
         }},
        {"a Read body of 36 bytes", false,
         [&](Test_Client& c) {
             // Built by hand, as Vdtt_Read gives only bodies of 32 bytes.
             std::vector<uint8_t> body(36, 0);
             put32(body, 4, 1152);
             return Record("VDTT", c.session, 0, 0, 17, 0, body);
         }},
        {"a Read for more than 1152 bytes", false,
         [&](Test_Client& c) { return c.Vdtt_Read(0, 17, 0, 4096); }},
        {"operation 2", false,
         [&](Test_Client& c) {
             return Record("VDTT", c.session, 2, 0, 17, 0, std::vector<uint8_t>(32, 0));
         }},
        {"a whole record the recorder did not ask for", false,
         [&](Test_Client& c) { return c.Vdtt_Write(1, 17, 0, d, 1160); }},
        {"a next-chunk request with nothing sent to the client", false,
         [&](Test_Client& c) { return c.Vdtt_Read(1, 1, 0, 1152); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new recorder for each case, so that no error count or half-done upload carries over.
        Make(Options());
        Connect();
        const std::vector<uint8_t> before = core->titles.Data();
        if (k.start_first) {
            // The recorder now waits for the 8 bytes of area 16 at 1152. Against that, 16 bytes at
            // 1152 run to 1168, past the end at 1160, and a chunk of area 1 comes out of turn.
            Exchange(client.Head(5, client.Vdtt_Write(0, 16, 0, d, 1152)));
            ASSERT_EQ(Errors(), 0u);
        }
        Exchange(client.Head(5, k.record(client)));
        // Exactly one: a bad record must neither pass unnoticed nor be counted twice.
        EXPECT_EQ(Errors(), 1u) << Log_Text();
        EXPECT_EQ(core->titles.Data(), before);
    }
}

// An upload that reaches its end but arrived damaged is answered to the end
// (area 0) and then refused as a whole: the recorder keeps its old titles.
TEST_F(Titles_Test, ADamagedUploadRunsToItsEndButIsNotTaken) {
    // `prepare` alters the upload before the first chunk goes out, `spoil` a single record on its
    // way; a null one is left out.
    struct Case {
        const char* what;
        std::function<void(Title_Upload_Data&)> prepare;
        std::function<void(const Sent_Chunk&, std::vector<uint8_t>&)> spoil;
    };
    const std::vector<Case> cases = {
        {"one chunk with a wrong data sum", nullptr,
         [](const Sent_Chunk& c, std::vector<uint8_t>& r) {
             // Picks just the second chunk of area 2; all others go out unchanged.
             if (c.area != 2 || c.offset != 1152) return;
             r[96] ^= 1;  // a data byte: the chunk's sum no longer fits
             Reseal_Record(r);
         }},
        {"a wrong title check sum",
         [](Title_Upload_Data& u) { put32(u.data, 1144, le32(u.data.data() + 1144) + 1); },
         nullptr},
        {"a title that is not UTF-8",
         [](Title_Upload_Data& u) {
             std::memset(u.data.data() + 4, 'a', 62);
             // 0xE2 opens a three-byte character, but the next byte is the zero that ends the
             // field. Sealing again makes the check sum fit, so that the text is the only fault
             // left.
             u.data[4 + 62] = 0xE2;  // a character cut after its first byte
             u.Seal();
         },
         nullptr},
        {"a font size ratio of 5",
         [](Title_Upload_Data& u) {
             // Make_Upload sets 60 here; sealing again leaves the ratio as the only thing to
             // refuse.
             put32(u.data, 1132, 5);
             u.Seal();
         },
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Make(Options());
        Connect();
        const std::vector<uint8_t> before = core->titles.Data();
        // Class 1 is area 2, the set whose chunk the first case damages.
        const std::vector<uint8_t> set_before = Stored_Set(1);
        Title_Upload_Data u = Make_Upload({"Gate", "Yard"});
        // Calling an empty std::function throws, hence the test before the call.
        if (k.prepare) k.prepare(u);
        bool ended = false;
        const auto sent = Drive_Upload(client, u, Exchanger(), &ended, k.spoil);
        EXPECT_TRUE(ended);
        // The same count as for a sound upload: 2 + 44 + 27 + 18 + 11.
        EXPECT_EQ(sent.size(), 102u) << "the transfer moves on past a refused chunk";
        EXPECT_EQ(Errors(), 1u) << Log_Text();
        EXPECT_EQ(core->titles.Data(), before);
        EXPECT_EQ(Stored_Set(1), set_before);

        // A sound upload afterwards is taken.
        Title_Upload_Data good = Make_Upload({"Gate", "Yard"}, 7);
        Drive_Upload(client, good, Exchanger(), &ended);
        EXPECT_TRUE(Stored_Equals(good));
        // Still the one error of the damaged upload; the good one adds none.
        EXPECT_EQ(Errors(), 1u) << Log_Text();
    }
}

TEST_F(Titles_Test, AnUploadStartedAgainReplacesTheOneUnderWay) {
    Connect();
    Title_Upload_Data first = Make_Upload({"Old"}, 3);
    // Leaves an upload open after its first chunk. Drive_Upload then begins again at area 16,
    // offset 0, which must count as a fresh start and not as a chunk out of turn.
    Exchange(client.Head(5, client.Vdtt_Write(0, 16, 0, first.data.data(), 1152)));
    Title_Upload_Data u = Make_Upload({"New"}, 4);
    bool ended = false;
    Drive_Upload(client, u, Exchanger(), &ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(Stored_Equals(u));
    EXPECT_EQ(Errors(), 0u) << Log_Text();
}

TEST_F(Titles_Test, TitlesAndBitmapsAreKeptInTheSettingsFile) {
    const std::string path = ::testing::TempDir() + "titles" + std::to_string(getpid());
    std::remove(path.c_str());
    std::string why;
    // The file does not exist yet; loading it succeeds and names the place where later changes are
    // kept.
    ASSERT_TRUE(core->setup.Load(path, &why)) << why;
    const uint8_t bitrate[4] = {3, 0, 0, 0};
    ASSERT_TRUE(core->setup.Store(1, bitrate, 4));
    Connect();
    Title_Upload_Data u = Make_Upload({"Gate", "", "Yard"});
    bool ended = false;
    Drive_Upload(client, u, Exchanger(), &ended);
    ASSERT_TRUE(ended);

    // The new recorder has only the defaults, so the titles, images and bitrate checked below must
    // come from the file.
    Make(Options());  // the recorder restarted
    ASSERT_TRUE(core->setup.Load(path, &why)) << why;
    EXPECT_TRUE(Stored_Equals(u));
    EXPECT_EQ(core->titles.Title(2), "Yard");
    EXPECT_EQ(core->setup.Record(1)[0], 3) << "the setup records are kept beside the titles";

    // A title line that does not hold together refuses the file.
    {
        // Appending keeps the good lines in front of the bad one, and the block closes the stream
        // so that the line is written before Load reads it.
        std::ofstream out(path, std::ios::app);
        out << "title 2 00ff\n";
    }
    Make(Options());
    EXPECT_FALSE(core->setup.Load(path, &why));
    // The appended line is the eleventh, after ten that the recorder wrote itself. A change in how
    // many lines the file takes changes this number.
    EXPECT_NE(why.find(":11:"), std::string::npos) << why;
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vistrel::sim::testing
