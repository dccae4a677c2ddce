/*
 * Turns shader text into linked GL programs, uploads glyph coverage and drains the GL error queue.
 * Program sends both stages through Compile, then links them; a failure at either step is logged,
 * the objects made so far are deleted and 0 comes back. Everything acts on the GL context current
 * on the calling thread, and UploadCoverage on the texture bound to GL_TEXTURE_2D.
 */
#include "platform/render/GLUtil.h"

#include <vector>

#include "platform/log/Log.h"

namespace eng::gl {

namespace {

// The shaders are written once, in the language both GLSL 3.30 core and GLSL ES 3.00 read;
// each back end puts its own version line (and, for ES, the default precisions) in front.
#if defined(DUEL_GLES)
constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

GLuint Compile(const char* name, GLenum type, const char* defines, const char* prefix, const char* source) {
    GLuint s = glCreateShader(type);
    // The header comes first because GLSL allows only blanks and comments before #version. Null
    // parts become empty strings, since GL reads all four pointers up to their terminators.
    const char* parts[4] = {kShaderHeader, defines != nullptr ? defines : "", prefix != nullptr ? prefix : "", source};
    glShaderSource(s, 4, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the terminator and is 0 without a log, so one zero byte
        // always remains to end the text.
        std::vector<char> text(static_cast<std::size_t>(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, text.data());
        Log::Error(std::string("Shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint Program(const char* name, const char* vs, const char* fs, const char* fsPrefix, const char* defines) {
    // Both stages are compiled before either result is tested, so one run logs the errors of both.
    GLuint v = Compile(name, GL_VERTEX_SHADER, defines, nullptr, vs);
    GLuint f = Compile(name, GL_FRAGMENT_SHADER, defines, fsPrefix, fs);
    if (v == 0 || f == 0) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<std::size_t>(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, text.data());
        Log::Error(std::string("Shader ") + name + " does not link: " + text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void UploadCoverage(int x, int y, int w, int h, const uint8_t* coverage, bool allocate) {
    // Rows are packed without gaps. At the default alignment of 4, a picture 5 wide would be read
    // as 8 bytes a row and come out sheared.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if defined(DUEL_GLES)
    // WebGL has no texture swizzle: the coverage becomes the alpha of white texels.
    static std::vector<uint8_t> rgba;
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    if (allocate) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
#else
    if (allocate) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
        // The swizzle is stored with the texture, so later partial uploads keep it without setting
        // it again.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, coverage);
    }
#endif
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

bool CheckErrors(const char* where) {
    bool clean = true;
    // Each call returns and clears one error flag, hence the loop until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        Log::Error(std::string("GL error ") + std::to_string(e) + " in " + where);
        clean = false;
    }
    return clean;
}

}  // namespace eng::gl
