#pragma once
// The settings file's text, read by the rules of QSettings' INI format (the
// file's format since the first version), with two differences: a line that
// starts with "#" is a comment too, as people write them in INI files, and
// of the "@" forms only "@Invalid()" and "@@" mean anything (the rest is
// text). Changed one key's line at a time: comments, blank lines, other
// groups and keys, and the way a person wrote them, stay as they are.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantlume {

// The first line (counted from 1) that cannot be read: a section header
// without "]", or a line with no "=" outside quotes that is no ";" or "#"
// comment. 0 when every line reads. A UTF-8 byte-order mark at the very
// start is skipped.
int FirstUnreadableLine(std::string_view text);

// The texts the file gives the keys of `group` (not of its subgroups), as
// QSettings reads them (a hand-written list comes back joined by ", "); a
// key that reads as nothing ("@Invalid()") is left out, and "@Rect(1 2 3 4)"
// and the like read as the text they are.
std::map<QString, QString> GroupTexts(std::string_view text, const QString& group);

// The text with every key of `texts` under `group` reading as its text. The
// line that gives a key its value now gets the new value in its place, its
// spacing and comment kept; a key the file does not give gets a line after
// the group's last line, or a group of its own at the end. A key that reads
// so already is not touched. Lines end as the file's first line does.
// Nothing when that would change what another line reads as (a quote left
// open at the end of the file would take the added lines in).
std::optional<std::string> WithGroupTexts(std::string_view text, const QString& group,
                           const std::map<QString, QString>& texts);

}  // namespace vantlume
