// Remote setup from the setup pages: reading a page's records from the
// recorder (Setup_Change) and sending what the user applied (Setup_Apply).
// An applied record is marked pending until the recorder's echo of it
// arrives, so that the echo confirms it instead of overwriting it.
#pragma once

#include <cstdint>

#include "services/setup_page_table.h"

namespace vistrel {

struct Services_State;

// The one account rule of the window and the CLI: only the recorder's setup
// account ("9") reads and changes the recorder's settings; the window shows
// the setup tab to it alone.
bool Setup_Allowed(const char* user_id);

// Asks the recorder for the records of `page` (1 to 5); any other page
// clears the pending types.
void Setup_Change(Services_State& e, int32_t connection, int32_t page);

// Sends the records of `page` built from what the page holds (the values,
// count and strings listed with the page numbers in setup_page_table.h).
// `values` and `strings` hold at least what the page needs (a null string
// counts as empty). Returns 0 when sent (or nothing to send), -1 when a text
// does not fit its record or a value lies outside what the recorder offers
// (a bitrate level outside 0 to 9, an e-mail port outside 1 to 65535):
// nothing is sent, nothing marked pending, and *refused_field (when given)
// names the field.
[[nodiscard]] int32_t Setup_Apply(Services_State& e, int32_t connection, int32_t page,
                                  const int32_t* values, int32_t count, const char* const* strings,
                                  const char** refused_field = nullptr);

}  // namespace vistrel
