// Compiled into every test executable: the sanitizers' defaults for our test runs.

extern "C" {

// Allocations that system libraries keep for the life of the process (the session bus, the X
// client library, the GL driver) are not the game's to free.
const char* __lsan_default_suppressions() {
    return "leak:libGLX\nleak:libGL\nleak:libX11\nleak:libxcb\nleak:libLLVM\nleak:libgallium\nleak:dri\nleak:libdbus\n"
           "leak:libSDL2\nleak:libglapi\nleak:libEGL\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1"; }

}  // extern "C"
