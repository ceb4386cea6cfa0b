#pragma once
// The per-user settings store: an INI file under the user's configuration
// folder ($XDG_CONFIG_HOME/Vantlume/Vantlume.ini), group "Settings".

#include <QObject>
#include <QSettings>
#include <QTimer>

#include "base/services.h"

namespace vantlume {

class SettingsStore final : public QObject, public SettingsPort {
  Q_OBJECT

 public:
  SettingsStore();
  ~SettingsStore() override;

  std::string ReadSetting(std::string_view key, std::string_view fallback) override;
  // Looks at the file first: ReadSetting answers from the copy this process
  // holds, which another process's writes do not reach.
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override;
  // Writes only what changes; a changed text reaches the disk within a second.
  void WriteSetting(std::string_view key, std::string_view text) override;
  // Puts every pending change on the disk now.
  void Flush();

  QString FileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
  QTimer flushTimer_;
  bool reportedFailure_ = false;
};

}  // namespace vantlume
