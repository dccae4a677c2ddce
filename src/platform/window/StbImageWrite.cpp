// The PNG writer's implementation lives in this one file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
