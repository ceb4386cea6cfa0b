#pragma once
// The three outside targets of the dialog and the way they are opened.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace vantlume {

// Hands a target to the program that handles it; the result is not looked at.
using LinkOpener = std::function<void(const QUrl&)>;

// The desktop shell (QDesktopServices::openUrl).
LinkOpener ShellOpener();

// The project's web page, set when the program is configured.
QUrl WebPageUrl();

// A new mail to the support mailbox with the subject "Screensaver".
QUrl SupportMailUrl();

// Where the instructions page may lie, in the order they are tried: beside
// the program (the build tree), in a share folder next to the program's
// folder (an installed tree moved elsewhere), and where it was installed.
QStringList InstructionsCandidates();

// The first candidate that is a file, as a file URL.
std::optional<QUrl> FindInstructions(const QStringList& candidates);

}  // namespace vantlume
