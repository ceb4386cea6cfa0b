// The settings file's text: the store reads it as QSettings does (checked
// against QSettings on texts drawn from what matters to it), but for "#"
// comments and the "@" forms it leaves as text; and a write changes the
// lines of the keys it writes and nothing else.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qt/ini_text.h"

namespace vantlume {
namespace {

using Texts = std::map<QString, QString>;

// QSettings over `text`: every key by its whole name, as the store hands its
// values on (a list joined by ", "). A list with an "@" item QSettings
// gives as a list of values, "@Invalid()" among them as no value: the store
// reads those items as the text they are. The texts drawn here hold no other
// "@" form that QSettings takes for a value of its own.
class QSettingsReader {
 public:
  Texts Read(const std::string& text) {
    // A file of its own each time: QSettings keeps what it parsed by name.
    const QString path = dir_.filePath(QStringLiteral("case%1.ini").arg(n_++));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    const QSettings raw(path, QSettings::IniFormat);
    Texts texts;
    // allKeys first: it reads every section, and value() then answers from them.
    for (const QString& key : raw.allKeys()) {
      // A name that only a key with a trailing or doubled "/" has cannot be asked for.
      if (key.isEmpty() || key.endsWith('/') || key.contains(QStringLiteral("//"))) continue;
      const QVariant value = raw.value(key);
      if (!value.isValid()) continue;
      texts[key] = TextOf(value);
    }
    QFile::remove(path);
    return texts;
  }

 private:
  static QString TextOf(const QVariant& value) {
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
    if (value.userType() == QMetaType::QVariantList) {
      QStringList items;
      for (const QVariant& item : value.toList()) items.append(item.isValid() ? item.toString() : "@Invalid()");
      return items.join(QStringLiteral(", "));
    }
    EXPECT_EQ(value.userType(), QMetaType::QString) << "a value QSettings reads as its own kind";
    return value.toString();
  }

  QTemporaryDir dir_;
  int n_ = 0;
};

// The keys of `group` itself, by the names a store can ask for.
Texts InGroup(const Texts& all, const QString& group) {
  Texts texts;
  for (const auto& [key, value] : all) {
    const QString name = key.sliced(std::min(key.size(), group.size() + 1));
    if (key.startsWith(group + '/') && !name.isEmpty() && !name.contains('/')) texts[name] = value;
  }
  return texts;
}

// A text in a failure's message, its control characters and other bytes escaped.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      quoted += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
      quoted += code;
    }
  }
  return quoted + "\"";
}

std::string Shown(const Texts& texts) {
  std::string shown;
  for (const auto& [key, value] : texts) shown += " [" + key.toStdString() + "]=[" + value.toStdString() + "]";
  return shown;
}

// Pieces of INI text that QSettings treats each in its own way. No "#"
// starts a line of them, nor "@" a value QSettings takes for its own kind:
// the store reads those otherwise (below).
const std::vector<std::string> kPieces = {
    "[Settings]", "[settings]", "[ Settings ]", "[General]", "[general]", "[%General]", "[Other]",
    "[Settings\\sub]", "[Sett%69ngs]", "[Settings", "elements", "speed", "gravity", "Settings\\speed",
    "el%65ments", "%U0065", "=", " = ", ";", "; note", "\"", "\\", "\\\n", "\n", "\n", "\n", "\r\n", "\r",
    " ", "\t", "\v", ",", "@@", "@", "@Invalid()", "x", "5", "20.5", "\\x41", "\\x4g", "\\101", "\\n", "\\q", "\xC3\xA9", "\xC3", "\xA9",
    "a,b", "a#b", "\xEF\xBB\xBF"};

std::string Drawn(std::mt19937& draw, const std::vector<std::string>& pieces, size_t most) {
  std::string text;
  for (size_t n = draw() % (most + 1); n > 0; --n) text += pieces[draw() % pieces.size()];
  return text;
}

TEST(IniText, ReadsAsQSettings) {
  const struct {
    std::string text;
    Texts settings;
  } cases[] = {
      {"[Settings]\nelements=5\nspeed = 20.5 ; half\n", {{"elements", "5"}, {"speed", "20.5"}}},
      {"[Settings]\nelements=5\n[Other]\nx=1\n[Settings]\nelements=7\n", {{"elements", "7"}}},
      {"[General]\nSettings\\elements=3\n[Settings]\nelements=4\n", {{"elements", "4"}}},
      {"Settings\\elements=3\n", {{"elements", "3"}}},
      {"[Settings]\ngravity=\"a;b\" \nedge=a, b ,c\nbounce=@@x\npreset=@Invalid()\n",
       {{"gravity", "a;b"}, {"edge", "a, b, c"}, {"bounce", "@x"}}},
      {"[Settings]\nedge=@@a, b\nspeed=@\ngravity=x#y\n", {{"edge", "@a, b"}, {"speed", "@"}, {"gravity", "x#y"}}},
      {"[Settings]\nspeed=\"multi\nline\"\nkaleido=a\\\nb\n", {{"speed", "multi\nline"}, {"kaleido", "ab"}}},
      {"\xEF\xBB\xBF[Settings]\r\nelements=\\x41\\101\r\n", {{"elements", "AA"}}},
  };
  QSettingsReader qsettings;
  for (const auto& c : cases) {
    EXPECT_EQ(GroupTexts(c.text, "Settings"), c.settings) << c.text << Shown(GroupTexts(c.text, "Settings"));
    EXPECT_EQ(InGroup(qsettings.Read(c.text), "Settings"), c.settings) << c.text;
  }
  // Texts drawn from a fixed seed, the unreadable ones too: the store takes
  // what it can from those as QSettings does.
  std::mt19937 draw(44);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = Drawn(draw, kPieces, 30);
    const Texts expected = InGroup(qsettings.Read(text), "Settings");
    EXPECT_EQ(GroupTexts(text, "Settings"), expected)
        << Quoted(text) << "\n store:    " << Shown(GroupTexts(text, "Settings")) << "\n QSettings:" << Shown(expected);
  }
}

// Where the store reads otherwise than QSettings, on purpose. A line whose
// first character past blanks is "#" is a comment, as people write them in
// INI files (QSettings refuses the line, or reads a key "#..." from it),
// whatever it holds; a "#" later in a line is text. Of the "@" forms only
// "@Invalid()" (no value) and "@@" (an "@") mean anything: the rest, which
// QSettings takes for a rectangle, a size, bytes, a stream, read as the text
// they are, and the number readers take them for no number.
TEST(IniText, HashLinesAreCommentsAndOtherAtFormsAreText) {
  const struct {
    std::string text;
    Texts settings;
  } cases[] = {
      {"# mine\n[Settings]\nelements=5\n  # speed=9\nspeed=2 # not a comment\n",
       {{"elements", "5"}, {"speed", "2 # not a comment"}}},
      // A quote or a backslash in a comment carries nothing over.
      {"[Settings]\n# a \"quote\nelements=5\n\t#x\\\nspeed=1\n", {{"elements", "5"}, {"speed", "1"}}},
      {"[Settings]\n#elements=5\n", {}},
      {"[Settings]\nspeed=\"a\n# b\"\n", {{"speed", "a\n# b"}}},
      {"\xEF\xBB\xBF#\r\n[Settings]\r\n#[Other]\r\nelements=3\r\n", {{"elements", "3"}}},
      {"[Settings]\nelements=@Rect(1 2 3 4)\nspeed=@Size(1 2)\ngravity=@ByteArray(ab)\nedge=@String(s)\n"
       "preset=@Variant(abc)\nbounce=@Point(1 2)\nadaptive=@DateTime()\n",
       {{"elements", "@Rect(1 2 3 4)"},
        {"speed", "@Size(1 2)"},
        {"gravity", "@ByteArray(ab)"},
        {"edge", "@String(s)"},
        {"preset", "@Variant(abc)"},
        {"bounce", "@Point(1 2)"},
        {"adaptive", "@DateTime()"}}},
      {"[Settings]\nedge=a, @Rect(1 2 3 4), @@b, @Invalid()\n", {{"edge", "a, @Rect(1 2 3 4), @b, @Invalid()"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GroupTexts(c.text, "Settings"), c.settings) << Quoted(c.text) << Shown(GroupTexts(c.text, "Settings"));
    EXPECT_EQ(FirstUnreadableLine(c.text), 0) << Quoted(c.text);
  }
}

// A write on the lines of a file a person keeps: what it changes, byte for byte.
TEST(IniText, AWriteChangesOnlyTheLinesOfItsKeys) {
  const struct {
    const char* name;
    std::string before;
    Texts texts;
    std::string after;
  } cases[] = {
      {"the value in place, spacing and comment kept",
       "; mine\n[Settings]\n  elements = 5   ; the count\n\n[Mine]\nx=1\n", {{"elements", "126"}},
       "; mine\n[Settings]\n  elements = 126   ; the count\n\n[Mine]\nx=1\n"},
      {"a new key after the group's last line, before the next group's comment",
       "[Settings]\nelements=5\n; about Mine\n[Mine]\nx=1\n", {{"speed", "20.5"}},
       "[Settings]\nelements=5\nspeed=20.5\n; about Mine\n[Mine]\nx=1\n"},
      {"a key already so is not touched", "[Settings]\nelements = \"5\"\n", {{"elements", "5"}},
       "[Settings]\nelements = \"5\"\n"},
      {"the line that wins, in the last of two groups of the name",
       "[Settings]\nelements=5\n[Other]\n[Settings]\nelements=6\nspeed=1\n", {{"elements", "7"}},
       "[Settings]\nelements=5\n[Other]\n[Settings]\nelements=7\nspeed=1\n"},
      {"a group of its own, after a file without a last line break", "; only a note\n[Mine]\nx=1",
       {{"elements", "9"}}, "; only a note\n[Mine]\nx=1\n\n[Settings]\nelements=9\n"},
      {"line breaks as the file has them", "[Settings]\r\nelements=5\r\n", {{"elements", "6"}, {"adaptive", "1"}},
       "[Settings]\r\nelements=6\r\nadaptive=1\r\n"},
      {"a byte-order mark kept", "\xEF\xBB\xBF", {{"edge", "warp"}}, "\xEF\xBB\xBF[Settings]\nedge=warp\n"},
      {"texts QSettings would take apart, escaped", "[Settings]\n",
       {{"gravity", "a;b, c"}, {"edge", " x"}, {"preset", "@Invalid()"}, {"speed", "q\"\\\n"}},
       "[Settings]\nedge=\" x\"\ngravity=\"a;b, c\"\npreset=@@Invalid()\nspeed=q\\\"\\\\\\n\n"},
      {"a value over two lines, replaced whole", "[Settings]\nspeed=\"a\nb\" ; c\nx=1\n", {{"speed", "2"}},
       "[Settings]\nspeed=2 ; c\nx=1\n"},
      {"\"#\" comments kept, a new key after the group's last key line",
       "# mine\n[Settings]\n  # the count\nelements=5\n# spare: speed=1\n[Mine]\n", {{"elements", "6"}, {"speed", "2"}},
       "# mine\n[Settings]\n  # the count\nelements=6\nspeed=2\n# spare: speed=1\n[Mine]\n"},
  };
  QSettingsReader qsettings;
  for (const auto& c : cases) {
    const std::optional<std::string> after = WithGroupTexts(c.before, "Settings", c.texts);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(*after, c.after) << c.name;
    const Texts read = InGroup(qsettings.Read(*after), "Settings");
    for (const auto& [key, text] : c.texts) EXPECT_EQ(read.at(key), text) << c.name << ": " << key.toStdString();
  }
}

TEST(IniText, AnAddedLineAQuoteLeftOpenWouldTakeInIsNotWritten) {
  for (const std::string text : {"[Settings]\nedge=\"warp", "[Settings]\nedge=warp\\"}) {
    EXPECT_FALSE(WithGroupTexts(text, "Settings", {{"speed", "2"}})) << text;
    // Its own value can change all the same.
    EXPECT_TRUE(WithGroupTexts(text, "Settings", {{"edge", "none"}})) << text;
  }
}

// Files drawn from a fixed seed, keys written into them: QSettings
// finds each written text, every other key of every group as it was, and
// every line readable; or the file is left as it is because a line of it
// would take in what is added.
TEST(IniText, AWriteIsReadBackByQSettingsWithAllElseAsItWas) {
  const std::vector<std::string> values = {"5", "20.5", "", " lead", "trail ", "a,b", "x;y", "p=q", "\"q\"",
                                           "back\\slash", "@at", "@Invalid()", "\xC3\xA9t\xC3\xA9", "tab\t", "nl\n",
                                           "\x01" "9", "\\x41", "%41"};
  const std::vector<QString> keys = {"elements", "speed", "gravity", "adaptive"};
  QSettingsReader qsettings;
  std::mt19937 draw(440);
  for (int round = 0; round < 3000; ++round) {
    const std::string before = Drawn(draw, kPieces, 30);
    if (FirstUnreadableLine(before) != 0) continue;
    Texts texts;
    for (size_t n = 1 + draw() % 3; n > 0; --n) {
      texts[keys[draw() % keys.size()]] = QString::fromStdString(values[draw() % values.size()]);
    }
    const std::optional<std::string> after = WithGroupTexts(before, "Settings", texts);
    if (!after) {
      // Refused only where a line runs open to the end of the file, taking
      // in whatever follows it: lines added with the break the file's first
      // line ends with, as the store adds them (a "\r" after a backslash and
      // "\n" goes with them).
      const size_t first = before.find_first_of("\r\n");
      const std::string lineBreak = first == std::string::npos || before[first] == '\n' ? "\n"
                                    : before.compare(first, 2, "\r\n") == 0           ? "\r\n"
                                                                                       : "\r";
      const Texts probed =
          qsettings.Read(before + lineBreak + "[Probe]" + lineBreak + "probe=1" + lineBreak);
      EXPECT_FALSE(probed.count("Probe/probe") != 0 && probed.at("Probe/probe") == "1") << Quoted(before);
      continue;
    }
    EXPECT_EQ(FirstUnreadableLine(*after), 0) << Quoted(*after);
    Texts expected = qsettings.Read(before);
    for (const auto& [key, text] : texts) expected["Settings/" + key] = text;
    EXPECT_EQ(qsettings.Read(*after), expected) << Quoted(before) << " became " << Quoted(*after);
  }
}

}  // namespace
}  // namespace vantlume
