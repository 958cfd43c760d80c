// The engine's verbs for the recorder's settings and channel titles: reading
// a page's records, applying a page, the channel titles' texts, bitmaps,
// title files and upload. The window's setup pages, its title editor and the
// command-line settings and titles commands use these and Setup_Status, and
// nothing below the engine.
//
// One page of the recorder's setup is one row of kSetupPageRows
// (services/setup_page_table.h): its number, the name the command line gives
// it and the record types it reads; a page sends its record through
// Apply_Setup as a Setup_Record (the values and texts listed there with the
// page numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/setup_status.h"
// The title renderer, shared by the window's title editor and the command
// line so the same title and font give the same bitmaps: exposed as a value
// type the window's editor holds (with its fonts and preview image).
#include "media/title_render.h"

namespace vistrel {

struct Engine;

// --- Access ---------------------------------------------------------------

enum class Setup_Access {
    Allowed,
    Refused,  // only the recorder's setup account ("9") reads and changes settings and titles
};
[[nodiscard]] Setup_Access Setup_Access_Of(const std::string& user);

// --- The pages --------------------------------------------------------------

// The row of the page the command line names `name`, or null.
[[nodiscard]] const Setup_Page_Info* Find_Setup_Page(const std::string& name);

// Asks the recorder for the records of `page` (1 to 5); any other page
// (the system page) clears the types waiting for an answer.
void Read_Settings(Engine& e, int32_t page);

// What the recorder's answers brought since the last notice was taken: the
// record types that arrived, whether the title data arrived, and whether an
// apply was confirmed.
struct Setup_Notice {
    uint32_t records = 0;
    bool titles = false;
    bool confirmed = false;
};
// The notice the tick's setup step hands the window (its two flags).
[[nodiscard]] Setup_Notice Setup_Notice_Of(int32_t setup_successful, int32_t setup_write_flag);
// Takes the notice and clears it, as the window's setup step does, for a
// caller that ticks the engine itself.
Setup_Notice Take_Setup_Notice(Engine& e);

// A new connection's pages: the local DDNS record starts with its provider
// off, as the page's list does.
void Start_Setup_Pages(Engine& e);

// --- Applying a page --------------------------------------------------------

// A page's Apply: the values and texts Setup_Apply takes for `page`.
struct Setup_Record {
    int32_t page = 0;
    std::vector<int32_t> values;  // at least two are sent, the rest 0
    int32_t count = 0;            // the e-mail page's check box
    std::vector<std::string> strings;
};

enum class Setup_Apply_Result {
    Sent,     // sent (or nothing to send); the types are waiting for the answer
    Refused,  // a text does not fit its record or a value lies outside the page's list: not sent
};
struct Setup_Applied {
    Setup_Apply_Result result = Setup_Apply_Result::Sent;
    std::string refused_field;  // when refused: the field, "record" when none is named
    uint32_t types = 0;         // the record types sent, each waiting for the recorder's answer
};
// Sends the page's record; an earlier confirmation and unconfirmed answer
// are forgotten first, so the outcome read afterwards is this apply's.
Setup_Applied Apply_Setup(Engine& e, const Setup_Record& record);

// --- Channel titles ---------------------------------------------------------

// The title renderer of an engine's channel titles, for a front end that
// keeps one (the window's editor: its fonts, preview and per-channel rebuilds).
class Engine_Title_Renderer final : public Title_Renderer {
public:
    explicit Engine_Title_Renderer(Engine& e);
};

struct Title_Change {
    std::string stored;  // the title as kept (at most 63 bytes, cut before a character)
    bool cut = false;    // shorter than the text given
};
// Sets the title of `camera` (0-based); ignored unless the channel count is
// known and `camera` is below it.
Title_Change Set_Title(Engine& e, int camera, const std::string& text);
// Stores the title data's font size ratio (10 to 100; others become 60).
int32_t Set_Title_Ratio(Engine& e, int32_t ratio);
// Draws every camera's title into its bitmaps in `font` (empty: the title
// data's font) at the sizes the title data's ratio gives; for each of the
// sixteen channels, whether its title is drawn wider than the picture's room.
std::vector<bool> Render_Titles(Engine& e, const std::string& font);

// Starts the upload of the titles and bitmaps.
Setup_Applied Upload_Titles(Engine& e);
// How long an upload waits for the recorder's next request before it fails.
[[nodiscard]] uint64_t Title_Upload_Timeout_Ms();
// Takes why the last upload failed and forgets it.
Title_Upload_Failure Take_Title_Upload_Failure(Engine& e);

struct Title_File_Result {
    bool ok = false;
    std::string why;  // when not: what went wrong, for the user
};
// Saves the titles and bitmaps to a title file (replaced whole or not at all).
Title_File_Result Save_Titles(Engine& e, const std::string& path);
// Loads a title file's titles; the caller renders the bitmaps again.
Title_File_Result Load_Titles(Engine& e, const std::string& path);

}  // namespace vistrel
