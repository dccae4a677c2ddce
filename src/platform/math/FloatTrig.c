/* The float sine, cosine, tangent and arc functions of the whole program, the game's calls and
 * Bullet's alike: computed in double and rounded once to float. The C libraries' own float
 * versions (glibc's on the desktop, musl's in the web build) differ in the last bit for some
 * inputs, and a duel's physics grows such a bit into another hit; with one definition for both
 * builds, the desktop and the web build play the same game for the same seed. The double
 * functions of both libraries agree once rounded to float. Linked into every program through
 * duel_platform (which asks the linker for sinf, so that these come before the C library's). */
#include <math.h>

float sinf(float x) { return (float)sin((double)x); }
float cosf(float x) { return (float)cos((double)x); }
float tanf(float x) { return (float)tan((double)x); }
float asinf(float x) { return (float)asin((double)x); }
float acosf(float x) { return (float)acos((double)x); }
float atanf(float x) { return (float)atan((double)x); }
float atan2f(float y, float x) { return (float)atan2((double)y, (double)x); }

/* Compilers turn a sine and a cosine of one value into this call. */
void sincosf(float x, float* s, float* c) {
    *s = (float)sin((double)x);
    *c = (float)cos((double)x);
}
