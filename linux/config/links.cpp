/*
 * Builds the dialog's outside targets from build-time settings and finds the instructions page by
 * trying candidate paths in order, returning the first that exists as a file.
 */
#include "config/links.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

#if !defined(VANTLUME_WEB_ADDRESS) || !defined(VANTLUME_SUPPORT_MAILBOX) || \
    !defined(VANTLUME_DATA_DIR)
#error "VANTLUME_WEB_ADDRESS, VANTLUME_SUPPORT_MAILBOX and VANTLUME_DATA_DIR come from CMake"
#endif

namespace vantlume {

namespace {
const char kInstructionsPage[] = "en_instructions.htm";
}

LinkOpener ShellOpener() {
  return [](const QUrl& target) { QDesktopServices::openUrl(target); };
}

QUrl WebPageUrl() { return QUrl(QString::fromUtf8(VANTLUME_WEB_ADDRESS)); }

QUrl SupportMailUrl() {
  // The support mailbox follows mailto:, and the fixed subject is passed as a query.
  return QUrl(QStringLiteral("mailto:") + QString::fromUtf8(VANTLUME_SUPPORT_MAILBOX) +
              QStringLiteral("?subject=Screensaver"));
}

QStringList InstructionsCandidates() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString page = QString::fromLatin1(kInstructionsPage);
  return {programDir + QLatin1Char('/') + page,
          programDir + QStringLiteral("/../share/vantlume/") + page,
          QString::fromUtf8(VANTLUME_DATA_DIR) + QLatin1Char('/') + page};
}

std::optional<QUrl> FindInstructions(const QStringList& candidates) {
  for (const QString& candidate : candidates) {
    const QFileInfo file(candidate);
    // A directory or a missing path is skipped; the URL uses the canonical path, so symbolic links
    // and .. segments are resolved.
    if (file.isFile()) return QUrl::fromLocalFile(file.canonicalFilePath());
  }
  return std::nullopt;
}

}  // namespace vantlume
