#pragma once
#include <QString>
#include <QStringList>

namespace vantlume {

// The mode switch: the first two characters of the command line, upper-cased.
QString CommandHead(const QString& commandLine);

// The command line as the program sees it: the arguments after its name,
// joined by blanks.
QString CommandLine(const QStringList& argumentsAfterName);

// The arguments that remain once the windowing toolkit's own options (such as
// -display NAME) are taken out, for a look at the switch before any
// connection to the display is made.
QStringList WithoutToolkitOptions(int argc, char** argv);

}  // namespace vantlume
