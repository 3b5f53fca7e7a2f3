// SPDX-License-Identifier: MIT
#include "batch_guards.h"

#include <filesystem>
#include <system_error>

namespace zelvo_tool {

// Judges what the path leads to after links; a status call that sets its error code gives false,
// whatever the type.
bool IsSomethingOtherThanAFile(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(path), error);
  return !error && status.type() != std::filesystem::file_type::regular;
}

}  // namespace zelvo_tool
