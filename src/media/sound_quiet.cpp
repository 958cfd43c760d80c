#include "media/sound_quiet.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace vistrel {

namespace {

// ALSA's error handler type: file, line, function, error number, format, ...
using Alsa_Error_Handler = void (*)(const char*, int, const char*, int, const char*, ...);
using Set_Handler = int (*)(Alsa_Error_Handler);

extern "C" void Alsa_Error_Quiet(const char* /*file*/, int /*line*/, const char* /*function*/,
                                 int /*err*/, const char* /*fmt*/, ...) {}

}  // namespace

void Quiet_Sound_Library_Errors() {
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenAL Soft logs its own errors unless told otherwise.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        if (std::getenv("LIBASOUND_DEBUG") != nullptr) return;
        // OpenAL opens libasound itself; opened here first (and kept), the
        // same library gets the quiet handler. Without ALSA there is nothing
        // to quiet.
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (alsa == nullptr) return;
        auto set = reinterpret_cast<Set_Handler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set != nullptr) set(&Alsa_Error_Quiet);
    });
}

}  // namespace vistrel
