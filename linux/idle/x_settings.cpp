#include "idle/x_settings.h"

#include <sstream>

#include "files/own_file.h"

namespace vantlume {

std::optional<KeptXSettings> ReadKeptXSettings(const std::string& path) {
  // Five numbers: a file any larger is none of ours.
  std::string error;
  const std::optional<std::string> text = ReadOwnFile(path, 256, error);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  KeptXSettings kept;
  XSaverSettings& p = kept.Person;
  if (!(in >> p.Timeout >> p.Interval >> p.PreferBlanking >> p.AllowExposures >> kept.Ours)) return std::nullopt;
  // The server holds a signed 16-bit count of seconds; anything else is not
  // a file of ours.
  for (const int value : {p.Timeout, p.Interval, kept.Ours}) {
    if (value < -1 || value > 32767) return std::nullopt;
  }
  if (p.PreferBlanking < 0 || p.PreferBlanking > 2 || p.AllowExposures < 0 || p.AllowExposures > 2) {
    return std::nullopt;
  }
  return kept;
}

bool WriteKeptXSettings(const std::string& path, const KeptXSettings& kept) {
  const XSaverSettings& p = kept.Person;
  std::string error;
  return WriteWholeFile(path,
                        std::to_string(p.Timeout) + " " + std::to_string(p.Interval) + " " +
                            std::to_string(p.PreferBlanking) + " " + std::to_string(p.AllowExposures) + " " +
                            std::to_string(kept.Ours) + "\n",
                        error);
}

XSaverSettings PersonsXSettings(const XSaverSettings& server, const std::optional<KeptXSettings>& kept) {
  if (kept && server.Timeout == kept->Ours) return kept->Person;
  return server;
}

std::string KeptXSettingsPath(const std::string& folder, const std::string& key) {
  return folder + "/xsaver." + key + ".kept";
}

}  // namespace vantlume
