// The main page's codes as its variables carry them: the layouts of the live
// view, the pages, the bytes of the record sent with every view change and
// the playback controls. Plain values, for every layer above the skin.
#pragma once

#include <cstdint>

namespace vistrel {

// Layout codes of "IE_DOING#SD" / "IE_CH#SD": 0 to 15 one channel full
// screen, 16 to 22 the split pages.
constexpr int32_t kLayoutFirstSplit = 16;
constexpr int32_t kLayoutSplit5to8 = 17;
constexpr int32_t kLayoutSplit9to12 = 18;
constexpr int32_t kLayoutSplit13to16 = 19;
constexpr int32_t kLayoutSplit9 = 20;
constexpr int32_t kLayoutSplit10to2 = 21;
constexpr int32_t kLayoutSplit16 = 22;

// Pages of "IE_Page2#SD".
constexpr int32_t kPageLive = 0;
constexpr int32_t kPagePlayback = 1;
constexpr int32_t kPageBackup = 2;
constexpr int32_t kPageSetup = 3;
constexpr int32_t kPagePlaybackFromControl2 = 98;  // the playback page with control 2 selected

// Bytes of IE_Key_Bytes, the record sent with every view change.
constexpr int kKeyByteLayout = 0;
constexpr int kKeyBytePage = 1;
constexpr int kKeyByteControl = 2;
// Playback controls as the control byte carries them: 0 reverse, 1 stop,
// 2 pause, 3 play; 4 fast forward, which play pressed again asks for.
constexpr int32_t kControlPlay = 3;
constexpr int32_t kControlFastForward = 4;

}  // namespace vistrel
