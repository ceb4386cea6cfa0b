#include "idle/toolkit_notes.h"

namespace vantlume {

bool IsLocaleNote(std::string_view message) {
  return message.starts_with("Detected locale \"") &&
         message.find("which is not UTF-8.") != std::string_view::npos;
}

}  // namespace vantlume
