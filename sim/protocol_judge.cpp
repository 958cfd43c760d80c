/*
 * Checks what a client sends against the rules of the protocol and reports each departure as a
 * line of text. Check_Packet looks at the packet head and at how the records are framed;
 * Check_Record takes one record already split off, reads its sub-head and hands it to the check
 * for its tag. A fault is counted and passed to the sink, and checking goes on where the remaining
 * fields can still be judged. The ICMD sequence number is remembered between records, so they must
 * be given in the order they arrived.
 */
#include "sim/protocol_judge.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sim/vdtt_answers.h"

namespace vistrel::sim {
namespace {

// The attribute lets the compiler check the arguments against the format. Text beyond 255
// characters is cut off.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool All_Zero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace

// The caller provides kInetBody bytes. Those not set here stay zero and are part of what
// Check_Inet compares.
void Fill_First_Connect(uint8_t* body) {
    std::memset(body, 0, kInetBody);
    wr32(body + 0, 1);
    wr32(body + 4, 1);
    Put16(body + 10, 0x0811);
    Put16(body + 12, 0x1234);
    Put16(body + 14, 0x0001);
}

void Fill_Second_Connect(uint8_t* body) {
    std::memset(body, 0, kInetBody);
    wr32(body + 0, 16);
    wr32(body + 8, 1);
    Put_Field_Text(body + 12, "[OS] ", "2.9.2_138ED");
    Put_Field_Text(body + 44, "[SN] ", "1234567890");
    Put_Field_Text(body + 76, "[B] ", "REV:1.9");
    Put_Field_Text(body + 108, "[N] ", "7104");
}

// Faults are counted even when no sink is set.
void ProtocolJudge::Report(const std::string& what) {
    ++errors_;
    if (sink_) sink_(what);
}

void ProtocolJudge::Check_Request_Timing(size_t unsent, bool started, int64_t waited_ms) {
    if (unsent == 0) return;
    // Once answer bytes have gone out the client waits for the rest without
    // a time-out; before that it may give up after a minute.
    if (started || waited_ms < kAnswerTimeoutMs) {
        Report(Format("request sent while %zu bytes of the previous answer were still on their way",
                      unsent));
    }
}

void ProtocolJudge::Check_Packet(const uint8_t* p, size_t n) {
    if (n < kPacketHeadSize) return;  // the session closes such a connection
    const uint32_t kind = rd32(p + 8);
    const size_t payload = n - kPacketHeadSize;
    // Kind 2 has a message of its own and is tested first, so that it is not reported a second
    // time as an unknown kind.
    if (kind == kKindPoll) {
        Report("head of kind 2 on the wire (a poll goes out as kind 5)");
    } else if (kind != kKindLogin && kind != kKindData) {
        Report(Format("head of kind %u (a client sends only kinds 0 and 5)", kind));
    }
    if (kind == kKindLogin && payload != 0) {
        Report(Format("login head with a payload of %zu bytes", payload));
    }
    if (payload > kMaxPayload) {
        Report(Format("payload of %zu bytes, more than %zu", payload, kMaxPayload));
    }
    if (rd32(p + 52) != 0 || rd32(p + 56) != 0) {
        Report(Format("connection index %u, sub-connection index %u (both must be 0)", rd32(p + 52),
                      rd32(p + 56)));
    }
    if (rd32(p + 48) != 0 || rd32(p + 60) != 0) Report("reserved head words not zero");
    const uint8_t* key = p + 16;
    // The search is bounded by the field, so a key without a NUL does not lead into the head words
    // after it.
    const void* nul = std::memchr(key, 0, kUserKeySize);
    if (nul == nullptr) {
        Report("user key without its terminating NUL");
    } else {
        const size_t used = static_cast<size_t>(static_cast<const uint8_t*>(nul) - key);
        // Bytes behind the NUL count as well, so remains of an earlier, longer key are reported.
        if (!All_Zero(key + used, kUserKeySize - used)) Report("user key field not zero-filled");
    }
    // Whole records only: a record must end inside the payload it starts in.
    size_t off = kPacketHeadSize;
    while (off < n) {
        const size_t left = n - off;
        // Fewer than four bytes cannot hold a length word; the zero put in its place fails the
        // test below without reading past the end.
        const uint32_t len = left >= 4 ? rd32(p + off) : 0;
        // A length below the head size must end the walk, since a zero would never move it on.
        // With 40 bytes left, a length of 48 is cut off. After either, the start of the next
        // record is unknown.
        if (left < kRecordHeadSize || len < kRecordHeadSize || len > left) {
            Report(
                Format("record at payload offset %zu of length %u is cut off or impossible "
                       "(%zu bytes left)",
                       off - kPacketHeadSize, len, left));
            return;
        }
        off += len;
    }
}

void ProtocolJudge::Check_Record(const RecordView& rec, uint32_t session) {
    const std::string tag = Tag_Text(rec.tag);
    if (!rec.sum_ok) Report(tag + " record with a wrong check sum");
    ServiceRecord r;
    // A wrong check sum does not end the checks, but a record too short for its sub-head does,
    // because everything below reads r.
    if (!Read_Service_Record(rec, &r)) {
        Report(Format("%s record of %zu bytes, shorter than its sub-head", tag.c_str(),
                      rec.body_len + kRecordHeadSize));
        return;
    }
    if (r.session != session) {
        Report(Format("%s record for session %u in session %u", tag.c_str(), r.session, session));
    }
    // A tag that matches none of these branches passes without a report.
    if (rec.tag == kTagInet) {
        Check_Inet(r);
    } else if (rec.tag == kTagIcmd) {
        Check_Icmd(r);
    } else if (rec.tag == kTagVido) {
        Check_Vido(r);
    } else if (rec.tag == kTagIctl) {
        Check_Ictl(r);
    } else if (rec.tag == kTagVdtt) {
        const std::string fault = Vdtt_Record_Fault(r);
        if (!fault.empty()) Report(fault);
    }
}

void ProtocolJudge::Check_Inet(const ServiceRecord& r) {
    // Steps back from the body to the start of the sub-head, then over the session number and the
    // type, four bytes each. This relies on body pointing into the record right behind the
    // sub-head, even when the body is empty.
    if (!All_Zero(r.body - kSubHeadSize + 8, kSubHeadSize - 8)) {
        Report("INET sub-head words after the type not zero");
    }
    if (r.w1 == kInetDisconnect) {
        if (r.body_len != 0) Report(Format("INET disconnect with a body of %zu bytes", r.body_len));
        return;
    }
    if (r.w1 != kInetFirst && r.w1 != kInetSecond) {
        Report(Format("INET type %u", r.w1));
        return;
    }
    const char* which = r.w1 == kInetFirst ? "first" : "second";
    if (r.body_len != kInetBody) {
        Report(Format("INET %s connect body of %zu bytes, not %zu", which, r.body_len, kInetBody));
        return;
    }
    uint8_t want[kInetBody];
    if (r.w1 == kInetFirst) {
        Fill_First_Connect(want);
    } else {
        Fill_Second_Connect(want);
    }
    // The length test above keeps the index inside both buffers. Only the first difference is
    // reported, so one shifted field does not bring a report for every byte.
    for (size_t i = 0; i < kInetBody; ++i) {
        if (r.body[i] != want[i]) {
            Report(Format("INET %s connect body differs at byte %zu: 0x%02X, not 0x%02X", which, i,
                          r.body[i], want[i]));
            return;
        }
    }
}

void ProtocolJudge::Check_Icmd(const ServiceRecord& r) {
    const uint32_t access = r.w1, mode = r.w2, use_mode = r.w3, seq = r.w4;
    // The first number seen is accepted whatever it is. Later ones are stored even when wrong, so
    // a gap is reported once: 5, 7, 8 complains at 7 and not at 8.
    if (icmd_seen_ && seq != icmd_seq_ + 1) {
        Report(Format("ICMD sequence number %u after %u", seq, icmd_seq_));
    }
    icmd_seen_ = true;
    icmd_seq_ = seq;
    if (access != kRead && access != kWrite && access != kBack) {
        Report(Format("ICMD access code %u", access));
    }
    // A negative index marks an unknown mode, for which no body size can be expected, so the check
    // ends here.
    if (Mode_Use_Index(mode) < 0) {
        Report(Format("ICMD mode code 0x%X", mode));
        return;
    }
    if (use_mode > 4) Report(Format("ICMD sender's use mode %u", use_mode));
    if (mode == kModeSetup) {
        Check_Setup_Body(r);
        return;
    }
    const size_t want = mode == kModePlayer ? 0 : kModeBlock;
    // A Read asks; only Write and Back carry the mode block.
    if (access != kRead && r.body_len != want) {
        Report(Format("ICMD %s %s body of %zu bytes, not %zu", Access_Name(access), Mode_Name(mode),
                      r.body_len, want));
    }
}

void ProtocolJudge::Check_Setup_Body(const ServiceRecord& r) {
    // The three words read further down lie in this head.
    if (r.body_len < kSetupHead) {
        Report(Format("ICMD Setup body of %zu bytes, shorter than its head", r.body_len));
        return;
    }
    if (r.w1 == kRead) return;  // names the type asked for; no record follows
    const uint32_t type = rd32(r.body), len = rd32(r.body + 4), sum = rd32(r.body + 8);
    const size_t rec_len = Setup_Record_Length(type);
    if (len != r.body_len) {
        Report(Format("ICMD Setup body-length word %u for a body of %zu bytes", len, r.body_len));
    }
    // The sum below runs over rec_len bytes, a number that comes from the type and not from the
    // body, so a body of another size has to return first.
    if (r.body_len != kSetupHead + rec_len) {
        Report(Format("ICMD Setup body of %zu bytes for type %u, not %zu", r.body_len, type,
                      kSetupHead + rec_len));
        return;
    }
    // A type without a record must carry a sum of 0.
    const uint32_t want = rec_len == 0 ? 0 : Sum_Bytes(r.body + kSetupHead, rec_len);
    if (sum != want) Report(Format("ICMD Setup record of type %u with a wrong check sum", type));
}

void ProtocolJudge::Check_Vido(const ServiceRecord& r) {
    if (r.w1 != 1) {
        Report(Format("VIDO body of type %u (a client sends only info reports)", r.w1));
    } else if (r.body_len != kInfoBody) {
        Report(Format("VIDO info body of %zu bytes, not %zu", r.body_len, kInfoBody));
    }
}

void ProtocolJudge::Check_Ictl(const ServiceRecord& r) {
    NamedControl c;
    // Only a w2 of 0 is read as a by-name body. The parsed control is dropped; what counts is
    // whether it could be read.
    if (r.w2 == 0 && !Read_Named_Control(r, &c)) {
        Report(Format("ICTL by-name body of %zu bytes that does not hold together", r.body_len));
    }
}

}  // namespace vistrel::sim
