// Without a sound device, ALSA's library writes a dozen lines of errors on
// standard error while OpenAL looks for one ("ALSA lib confmisc.c:855 ...",
// "AL lib: (EE) ..."). The client says once that sound is unavailable; the
// libraries' own lines are kept quiet unless the user asked for them
// (ALSOFT_LOGLEVEL or LIBASOUND_DEBUG set).
#pragma once

namespace vistrel {

// Called before OpenAL opens its first device; does its work once.
void Quiet_Sound_Library_Errors();

}  // namespace vistrel
