// The PNG writer's implementation for the web build (the desktop's lives beside its window).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
