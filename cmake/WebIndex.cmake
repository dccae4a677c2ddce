# Writes the page's index.html from its source: @WASM_BYTES@ becomes the module's size.
cmake_minimum_required(VERSION 3.20)
file(SIZE "${WASM}" bytes)
file(READ "${IN}" text)
string(REPLACE "@WASM_BYTES@" "${bytes}" text "${text}")
file(WRITE "${OUT}" "${text}")
