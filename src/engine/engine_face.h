// The engine's face: everything a front end (the window, the panel's page
// code, every CLI command) may do to an engine, and the one status record it
// reads back. A front end includes this header (or one of the headers it
// gathers) and nothing below src/engine except the value types those headers
// expose; the verbs do on the wire exactly what the panel does.
#pragma once

#include "engine/backup_verbs.h"
#include "engine/engine_handle.h"
#include "engine/calendar_verbs.h"
#include "engine/engine_status.h"
#include "engine/panel_verbs.h"
#include "engine/session_verbs.h"
#include "engine/setup_verbs.h"
#include "engine/view_verbs.h"
#include "engine/window_verbs.h"
