#pragma once
// SHA-256 of a byte string, as lower-case hex: the record of which file a run played
// (`sha256sum FILE` prints the same).
#include <string>
#include <string_view>

namespace balance {

std::string Sha256Hex(std::string_view bytes);

}  // namespace balance
