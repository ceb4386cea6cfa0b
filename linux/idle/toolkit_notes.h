#pragma once
// Lines the toolkit writes on its own as a program starts that tell a person
// nothing about Vantlume, kept from standard error: a host shows a saver's
// error output, and the idle watcher logs the saver's last line.

#include <string_view>

namespace vantlume {

// The toolkit's note (four lines) that the environment names no UTF-8
// locale (cron, ssh, env -i) and that it chose one itself, or could not.
// Vantlume's texts and file names are UTF-8 whatever the locale.
bool IsLocaleNote(std::string_view message);

}  // namespace vantlume
