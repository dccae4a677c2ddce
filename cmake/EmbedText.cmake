# Writes OUT, a C++ source whose function NAME() returns the bytes of IN as a string view.
#   cmake -DIN=file -DOUT=file.cpp -DNAMESPACE=ns -DNAME=fn -DLABEL=text -P EmbedText.cmake
file(READ "${IN}" hex HEX)
# Sixteen bytes to a line.
string(LENGTH "${hex}" digits)
set(bytes "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 32 line)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
  string(APPEND bytes "${line}\n    ")
  math(EXPR at "${at} + 32")
endwhile()
file(WRITE "${OUT}.tmp"
"// Generated at build time from ${LABEL}; edit that file, not this one.
#include <string_view>

namespace ${NAMESPACE} {

namespace {
constexpr char kBytes[] = {
    ${bytes}0};
}  // namespace

std::string_view ${NAME}() { return std::string_view(kBytes, sizeof kBytes - 1); }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
