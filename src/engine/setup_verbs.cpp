/*
 * Carries out a front end's settings and channel-title requests through the setup and title
 * services, on the first entry of the engine's state arrays. Apply_Setup forgets the earlier
 * outcome, hands the record to Setup_Apply and returns the types then pending; Upload_Titles takes
 * the same path with a record that holds only its page number. The answer shows later in two
 * engine flags, which Take_Setup_Notice reads and clears. Title texts, ratio and files share the
 * one state that Titles_Of returns.
 */
#include "engine/setup_verbs.h"

#include <algorithm>

#include "engine/engine.h"
#include "media/title_fonts.h"
#include "services/Setup_Apply.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

namespace {

VDTT_PIVOT_STRUCT_H& Titles_Of(Engine& e) {
    return e.vdtt.vdtt_pivot[0];
}

Title_File_Result File_Result(int32_t status, const char* why) {
    if (status == 0) return {true, ""};
    return {false, why != nullptr ? why : "failed"};
}

}  // namespace

Setup_Access Setup_Access_Of(const std::string& user) {
    return Setup_Allowed(user.c_str()) ? Setup_Access::Allowed : Setup_Access::Refused;
}

const Setup_Page_Info* Find_Setup_Page(const std::string& name) {
    // The match is exact, case included, and the pointer returned is into the table itself, so the
    // caller must not free it.
    for (const Setup_Page_Info& p : kSetupPageRows) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

void Read_Settings(Engine& e, int32_t page) {
    Setup_Change(e, 0, page);
}

Setup_Notice Setup_Notice_Of(int32_t setup_successful, int32_t code) {
    Setup_Notice n;
    n.confirmed = setup_successful == 1;
    // The one code is read twice: as a set of record types, and compared whole with the titles
    // code.
    n.records = Setup_Write_Types(code);
    n.titles = code == kSetupWriteTitles;
    return n;
}

Setup_Notice Take_Setup_Notice(Engine& e) {
    // Both flags are copied before either is cleared, so a second call with no tick in between
    // returns an empty notice.
    const Setup_Notice n = Setup_Notice_Of(e.isSetupSuccessful, e.Setup_Write_flag);
    e.Setup_Write_flag = 0;
    e.isSetupSuccessful = 0;
    return n;
}

void Start_Setup_Pages(Engine& e) {
    put_u16le(e.icmd.icmd_pivot[0].ddns_record + kDdnsProviderAt, 0);
}

Setup_Applied Apply_Setup(Engine& e, const Setup_Record& record) {
    // These pointers borrow the text of record.strings, so the record must stay unchanged until
    // Setup_Apply returns.
    std::vector<const char*> texts;
    for (const std::string& s : record.strings) texts.push_back(s.c_str());
    std::vector<int32_t> values = record.values;
    // Short lists are padded with zeros: {5} goes on as {5, 0}, while three values stay three.
    values.resize(std::max<size_t>(values.size(), 2), 0);
    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
    // Cleared before Setup_Apply checks the record, so a refused apply also drops the earlier
    // confirmation.
    e.isSetupSuccessful = 0;
    state.unconfirmed_mask = 0;
    const char* refused = nullptr;
    Setup_Applied out;
    if (Setup_Apply(e, 0, record.page, values.data(), record.count,
                    texts.empty() ? nullptr : texts.data(), &refused) != 0) {
        out.result = Setup_Apply_Result::Refused;
        out.refused_field = refused != nullptr ? refused : "record";
        return out;
    }
    // Read only after Setup_Apply has accepted the record; a refusal returns above with types
    // still 0.
    out.types = state.pending_mask;
    return out;
}

Engine_Title_Renderer::Engine_Title_Renderer(Engine& e) : Title_Renderer(e) {}

Title_Change Set_Title(Engine& e, int camera, const std::string& text) {
    VDTT_PIVOT_STRUCT_H& state = Titles_Of(e);
    VDTT_Text_Change(e, state, text.c_str(), camera);
    Title_Change out;
    out.stored = VDTT_Title_Text(state, camera);
    // Compares byte lengths, not characters: a 70-byte text kept as 63 bytes counts as cut.
    out.cut = out.stored.size() < text.size();
    return out;
}

int32_t Set_Title_Ratio(Engine& e, int32_t ratio) {
    return Video_Title_FontSize_Change(Titles_Of(e), ratio);
}

std::vector<bool> Render_Titles(Engine& e, const std::string& font) {
    Title_Renderer renderer(e);
    VDTT_PIVOT_STRUCT_H& state = Titles_Of(e);
    // The sizes the window gives titles from the recorder, in its font or `font`.
    const int32_t ratio = Title_Font_Ratio(Title_Data_View(state.title_data, kTitleDataSize));
    renderer.Set_Fonts(font.empty() ? VDTT_Font_Name(state) : font, Title_Fonts_Received(ratio));
    renderer.Rebuild_Channels(e.max_channels);
    // The result has an entry for each title channel, however many cameras the recorder has.
    std::vector<bool> clipped(kTitleChannels, false);
    for (int c = 0; c < kTitleChannels; ++c)
        clipped[static_cast<size_t>(c)] = renderer.Title_Clipped(c);
    return clipped;
}

Setup_Applied Upload_Titles(Engine& e) {
    Setup_Record r;
    r.page = kSetupPageTitles;
    return Apply_Setup(e, r);
}

uint64_t Title_Upload_Timeout_Ms() {
    return kTitleUploadTimeoutMs;
}

Title_Upload_Failure Take_Title_Upload_Failure(Engine& e) {
    VDTT_PIVOT_STRUCT_H& state = Titles_Of(e);
    const uint32_t failed = state.upload_failed;
    // Clearing makes the failure readable once; a second call returns None until another upload
    // fails.
    state.upload_failed = 0;
    if (failed == 0) return Title_Upload_Failure::None;
    return failed == kTitleUploadTimedOut ? Title_Upload_Failure::Timed_Out
                                          : Title_Upload_Failure::Incomplete;
}

Title_File_Result Save_Titles(Engine& e, const std::string& path) {
    const char* why = nullptr;
    const int32_t status = Video_Title_Save_File(Titles_Of(e), path.c_str(), &why);
    return File_Result(status, why);
}

Title_File_Result Load_Titles(Engine& e, const std::string& path) {
    const char* why = nullptr;
    const int32_t status = Video_Title_Load_File(e, Titles_Of(e), path.c_str(), &why);
    // The loaded titles are shown at once by the caller; the tick's refill
    // of the title page is then not needed.
    if (status == 0 && e.Setup_Write_flag == kSetupWriteTitles) e.Setup_Write_flag = 0;
    return File_Result(status, why);
}

}  // namespace vistrel
