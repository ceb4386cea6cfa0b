#include "qt/ini_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vantlume {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the lines begin: after a UTF-8 byte-order mark, which QSettings skips.
size_t BodyStart(std::string_view text) { return text.substr(0, 3) == kByteOrderMark ? 3 : 0; }

// What QSettings skips between lines: not every character isspace() takes.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// QSettings' escapes by their letter: control characters, and characters
// a backslash stands before as themselves.
constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},   {'r', '\r'},  {'t', '\t'},
                                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

// One logical line as QSettings cuts it.
struct Line {
  size_t start = 0;      // its first byte, after blanks and whole-line comments
  size_t end = 0;        // one past its last byte
  size_t equals = kNone;  // its first "=" outside quotes
};

// The logical line from `pos` on, `pos` moved past it; false at the end of
// the text. A quoted part and a backslash carry a line over a line break; a
// ";" at its start makes the rest of that line a comment, and one after its
// start outside quotes ends it.
bool NextLine(std::string_view text, size_t& pos, Line& line) {
  const size_t size = text.size();
  size_t start = pos;
  while (start < size && IsBlank(text[start])) ++start;
  size_t equals = kNone;
  bool inQuotes = false;
  size_t i = start;
  while (i < size) {
    const char c = text[i++];
    if (c == '=') {
      if (!inQuotes && equals == kNone) equals = i - 1;
    } else if (c == '\n' || c == '\r') {
      if (i == start + 1) {
        ++start;
      } else if (!inQuotes) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < size) {
        const char escaped = text[i++];
        if (i < size && ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n'))) ++i;
      }
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ';' || c == '#') {
      if (i == start + 1) {
        while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
        while (i < size && IsBlank(text[i])) ++i;
        start = i;
      } else if (c == ';' && !inQuotes) {
        --i;
        break;
      }
    }
  }
  pos = i;
  line = {start, i, equals};
  return i > start;
}

// Line numbers as an editor shows them: "\r\n", "\n" and a lone "\r" each
// end one line.
int LineAt(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// Just past the line break that ends the physical line holding `offset`, or
// the end of the text.
size_t PastLineBreak(std::string_view text, size_t offset) {
  while (offset < text.size() && text[offset] != '\n' && text[offset] != '\r') ++offset;
  if (offset < text.size()) offset += text.substr(offset, 2) == "\r\n" ? 2 : 1;
  return offset;
}

// A key or a section name: "\" stands for "/", "%XX" and "%UXXXX" for a
// character by its number.
QString UnescapedKey(std::string_view key) {
  const QString decoded = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  const qsizetype size = decoded.size();
  QString result;
  qsizetype i = 0;
  while (i < size) {
    const QChar c = decoded.at(i);
    if (c == u'\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (c != u'%' || i == size - 1) {
      result += c;
      ++i;
      continue;
    }
    qsizetype first = i + 1;
    qsizetype digits = 2;
    if (decoded.at(first) == u'U') {
      ++first;
      digits = 4;
    }
    bool ok = false;
    const ushort code = first + digits > size ? 0 : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
    if (!ok) {
      result += u'%';
      ++i;
      continue;
    }
    result += QChar(code);
    i = first + digits;
  }
  return result;
}

// The name a section header gives its keys, with the "/" that joins them:
// empty for "General", whatever its case.
QString SectionOf(std::string_view header) {
  const size_t close = header.find(']');
  const std::string_view name = Trimmed(header.substr(1, close == kNone ? kNone : close - 1));
  const auto sameLetters = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if ((a[i] | 0x20) != b[i]) return false;
    }
    return true;
  };
  if (sameLetters(name, "general")) return {};
  if (sameLetters(name, "%general")) return QLatin1StringView(name.substr(1).data(), qsizetype(name.size() - 1)) + u'/';
  return UnescapedKey(name) + u'/';
}

int DigitOf(char c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit < base ? digit : -1;
}

// What a value's text reads as once its quotes and escapes are undone. Of
// the "@" forms of QSettings only two are kept: "@Invalid()", which
// QSettings writes for a key that holds nothing (the key reads as absent),
// and "@@", a leading "@" escaped. Any other text that starts with "@"
// ("@Rect(1 2 3 4)", "@ByteArray(x)") is no value this program writes: it
// reads as the text it is, which the number readers take for no number.
std::optional<QString> Unmarked(const QString& text) {
  if (text == QLatin1StringView("@Invalid()")) return std::nullopt;
  if (text.startsWith(QLatin1StringView("@@"))) return text.sliced(1);
  return text;
}

// A list's items, each with a leading "@@" undone, joined as the store
// hands a list on: by ", ".
QString ListText(QStringList items) {
  for (QString& item : items) {
    if (item.startsWith(QLatin1StringView("@@"))) item.remove(0, 1);
  }
  return items.join(QStringLiteral(", "));
}

void ChopBlanks(QString& text, qsizetype limit) {
  while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
}

// A value's text as QSettings takes it: blanks around it dropped, quotes
// and backslash escapes undone, a comma outside quotes making it a list.
// Nothing for "@Invalid()".
std::optional<QString> ValueOf(std::string_view value) {
  enum class State { SkipBlanks, Normal, Hex, Octal, End };
  QStringDecoder fromUtf8(QStringDecoder::Utf8);
  QString text;
  QStringList list;
  bool isList = false;
  bool inQuotes = false;
  bool quoted = false;
  char16_t code = 0;
  qsizetype chopLimit = 0;
  size_t i = 0;
  const size_t size = value.size();
  State state = State::SkipBlanks;
  // Back to plain text: the blanks a later chop may drop start here.
  const auto normal = [&] {
    state = State::Normal;
    chopLimit = text.size();
  };
  while (state != State::End) {
    switch (state) {
      case State::SkipBlanks:
        while (i < size && (value[i] == ' ' || value[i] == '\t')) ++i;
        normal();
        break;
      case State::Normal: {
        if (i >= size) {
          if (!quoted) ChopBlanks(text, chopLimit);
          state = State::End;
          break;
        }
        const char c = value[i];
        if (c == '\\') {
          if (++i >= size) {
            state = State::End;
            break;
          }
          const char escaped = value[i++];
          bool named = false;
          for (const auto& [name, character] : kEscapes) {
            if (escaped == name) {
              text += QLatin1Char(character);
              named = true;
            }
          }
          if (named) {
            normal();
          } else if (escaped == 'x' && i >= size) {
            state = State::End;
          } else if (escaped == 'x' && DigitOf(value[i], 16) >= 0) {
            code = 0;
            state = State::Hex;
          } else if (DigitOf(escaped, 8) >= 0) {
            code = static_cast<char16_t>(DigitOf(escaped, 8));
            state = State::Octal;
          } else {
            // A line break after the backslash goes, with its other half;
            // any other character goes alone.
            if ((escaped == '\n' || escaped == '\r') && i < size && (value[i] == '\n' || value[i] == '\r') &&
                value[i] != escaped) {
              ++i;
            }
            chopLimit = text.size();
          }
        } else if (c == '"') {
          ++i;
          quoted = true;
          inQuotes = !inQuotes;
          if (!inQuotes) state = State::SkipBlanks;
        } else if (c == ',' && !inQuotes) {
          if (!quoted) ChopBlanks(text, chopLimit);
          isList = true;
          list.append(text);
          text.clear();
          quoted = false;
          ++i;
          state = State::SkipBlanks;
        } else {
          size_t j = i + 1;
          while (j < size && value[j] != '\\' && value[j] != '"' && value[j] != ',') ++j;
          text += fromUtf8(QByteArrayView(value.data() + i, static_cast<qsizetype>(j - i)));
          i = j;
        }
        break;
      }
      case State::Hex:
      case State::Octal: {
        const int base = state == State::Hex ? 16 : 8;
        const int digit = i < size ? DigitOf(value[i], base) : -1;
        if (digit >= 0) {
          code = static_cast<char16_t>(code * base + digit);
          ++i;
          break;
        }
        text += QChar(code);
        if (i >= size) {
          state = State::End;
        } else {
          normal();
        }
        break;
      }
      case State::End:
        break;
    }
  }
  if (isList) {
    list.append(text);
    return ListText(std::move(list));
  }
  return Unmarked(text);
}

// Every key the file gives, by its whole name ("Settings/speed"), with its
// text. QSettings takes the sections in the order of their names, those of
// one name together, each line in file order, and a later line of a key
// over an earlier one.
std::map<QString, QString> AllTexts(std::string_view text) {
  std::map<QString, std::vector<std::pair<QString, std::string_view>>> sections;
  QString section;
  size_t pos = BodyStart(text);
  Line line;
  while (NextLine(text, pos, line)) {
    const std::string_view body = text.substr(line.start, line.end - line.start);
    if (body.front() == '[') {
      section = SectionOf(body);
      continue;
    }
    if (line.equals == kNone) continue;
    sections[section].emplace_back(
        section + UnescapedKey(Trimmed(text.substr(line.start, line.equals - line.start))),
        text.substr(line.equals + 1, line.end - line.equals - 1));
  }
  std::map<QString, std::optional<QString>> values;
  for (const auto& [name, keys] : sections) {
    for (const auto& [key, value] : keys) values[key] = ValueOf(value);
  }
  std::map<QString, QString> texts;
  for (const auto& [key, value] : values) {
    if (value) texts.emplace(key, *value);
  }
  return texts;
}

std::string EscapedKey(const QString& key) {
  std::string result;
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    if (u == '/') {
      result += '\\';
    } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
               u == '.') {
      result += static_cast<char>(u);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      result += u <= 0xFF ? "%" : "%U";
      for (int shift = u <= 0xFF ? 4 : 12; shift >= 0; shift -= 4) result += kHex[(u >> shift) & 0xF];
    }
  }
  return result;
}

// A text as QSettings gives it back: control characters, quotes and
// backslashes escaped, quoted when it holds ";", "," or "=" or starts or
// ends with a blank, and a leading "@" doubled.
std::string EscapedValue(const QString& text) {
  const QString s = text.startsWith(u'@') ? u'@' + text : text;
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  std::string result;
  bool needsQuotes = false;
  // After a "\x" escape a hexadecimal digit would join it: escaped too.
  bool escapeNextIfDigit = false;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (u == ';' || u == ',' || u == '=') needsQuotes = true;
    if (escapeNextIfDigit && u < 0x80 && DigitOf(static_cast<char>(u), 16) >= 0) {
      result += "\\x" + QByteArray::number(u, 16).toStdString();
      continue;
    }
    escapeNextIfDigit = false;
    bool named = false;
    for (const auto& [name, character] : kEscapes) {
      if (u == static_cast<char16_t>(character) && (character < 0x20 || character == '"' || character == '\\')) {
        result += '\\';
        result += name;
        named = true;
      }
    }
    if (named) continue;
    if (u == 0) {
      result += "\\0";
      escapeNextIfDigit = true;
    } else if (u <= 0x1F) {
      result += "\\x" + QByteArray::number(u, 16).toStdString();
      escapeNextIfDigit = true;
    } else {
      result += QByteArray(toUtf8(QStringView(&c, 1))).toStdString();
    }
  }
  if (needsQuotes || (!result.empty() && (result.front() == ' ' || result.back() == ' '))) {
    result = '"' + result + '"';
  }
  return result;
}

// The line break the file's first line ends with, a plain one for a file of
// one line.
std::string_view LineBreakOf(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == kNone || text[at] == '\n') return "\n";
  return text.substr(at, 2) == "\r\n" ? "\r\n" : "\r";
}

bool EndsLine(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

// The keys of `changes` put into `text` as WithGroupTexts says: each key's
// line changed in place, the missing ones added after the group.
std::string Changed(std::string_view text, const QString& prefix, const std::map<QString, QString>& changes) {
  const std::string_view lineBreak = LineBreakOf(text);
  // The bytes of each key's value where it is read from now, by where they start.
  std::map<size_t, std::pair<size_t, QString>> values;
  std::map<QString, size_t> valueOf;
  size_t after = kNone;     // just past the group's last line
  size_t lastEnd = kNone;   // where that line's text ends
  bool inGroup = false;
  size_t pos = BodyStart(text);
  Line line;
  while (NextLine(text, pos, line)) {
    if (text[line.start] == '[') {
      inGroup = SectionOf(text.substr(line.start, line.end - line.start)) == prefix;
      if (inGroup) {
        lastEnd = line.end;
        after = PastLineBreak(text, line.end);
      }
      continue;
    }
    if (!inGroup || line.equals == kNone) continue;
    lastEnd = line.end;
    after = PastLineBreak(text, line.end);
    const QString key = UnescapedKey(Trimmed(text.substr(line.start, line.equals - line.start)));
    if (changes.count(key) == 0) continue;
    if (const auto earlier = valueOf.find(key); earlier != valueOf.end()) values.erase(earlier->second);
    valueOf[key] = line.equals + 1;
    values[line.equals + 1] = {line.end, key};
  }
  std::string added;
  for (const auto& [key, value] : changes) {
    if (valueOf.count(key) == 0) added += EscapedKey(key) + '=' + EscapedValue(value) + std::string(lineBreak);
  }
  if (!added.empty() && after == kNone) {
    // A group of its own, a blank line before it.
    std::string group;
    if (text.size() > BodyStart(text)) group = std::string(EndsLine(text) ? "" : lineBreak) + std::string(lineBreak);
    added = group + '[' + EscapedKey(prefix.chopped(1)) + ']' + std::string(lineBreak) + added;
    after = text.size();
  } else if (!added.empty() && after == text.size() && (!EndsLine(text) || lastEnd == after)) {
    // The group's last line ends the file without a break of its own (or
    // with one a backslash carries over): one ends it first.
    added = std::string(lineBreak) + added;
  }
  // Every changed value lies before `after`: the added lines come last.
  std::string result;
  size_t copied = 0;
  for (const auto& [from, place] : values) {
    const auto& [to, key] = place;
    // The blanks around the old value stay where they were.
    size_t start = from;
    while (start < to && (text[start] == ' ' || text[start] == '\t')) ++start;
    size_t end = to;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    result.append(text.substr(copied, start - copied)).append(EscapedValue(changes.at(key)));
    copied = end;
  }
  if (!added.empty()) {
    result.append(text.substr(copied, after - copied)).append(added);
    copied = after;
  }
  result.append(text.substr(copied));
  return result;
}

}  // namespace

int FirstUnreadableLine(std::string_view text) {
  size_t pos = BodyStart(text);
  Line line;
  while (NextLine(text, pos, line)) {
    const std::string_view body = text.substr(line.start, line.end - line.start);
    const bool fine = body.front() == '[' ? body.find(']') != kNone : line.equals != kNone;
    if (!fine) return LineAt(text, line.start);
  }
  return 0;
}

std::map<QString, QString> GroupTexts(std::string_view text, const QString& group) {
  const QString prefix = group + u'/';
  std::map<QString, QString> texts;
  for (const auto& [key, value] : AllTexts(text)) {
    // Not those of its subgroups, nor names no one can ask for.
    if (key.startsWith(prefix) && key.size() > prefix.size() && key.indexOf(u'/', prefix.size()) < 0) {
      texts.emplace(key.sliced(prefix.size()), value);
    }
  }
  return texts;
}

std::optional<std::string> WithGroupTexts(std::string_view text, const QString& group,
                                          const std::map<QString, QString>& texts) {
  const QString prefix = group + u'/';
  const std::map<QString, QString> now = AllTexts(text);
  std::map<QString, QString> expected = now;
  std::map<QString, QString> changes;
  for (const auto& [key, value] : texts) {
    if (const auto it = now.find(prefix + key); it != now.end() && it->second == value) continue;
    expected[prefix + key] = value;
    changes.emplace(key, value);
  }
  if (changes.empty()) return std::string(text);
  std::string result = Changed(text, prefix, changes);
  // A line left open at the group's end (a quote, a backslash at the end of
  // the file) would take the added lines into its value: such a file is not
  // changed.
  if (AllTexts(result) != expected || (FirstUnreadableLine(result) != 0 && FirstUnreadableLine(text) == 0)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace vantlume
