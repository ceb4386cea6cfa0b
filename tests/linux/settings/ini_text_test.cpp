// The settings file's text: the store reads it as the toolkit's INI reader
// does (checked against that reader on texts drawn from what matters to it),
// and a write changes the lines of the keys it writes and nothing else.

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

// The toolkit's INI reader over `text`: every key by its whole name, as the
// store used to hand its values on (a list joined by ", ").
class ToolkitReader {
 public:
  Texts Read(const std::string& text) {
    // A file of its own each time: the reader keeps what it parsed by name.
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
      texts[key] = value.userType() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                              : value.toString();
    }
    QFile::remove(path);
    return texts;
  }

 private:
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

// Pieces of INI text that the reader treats each in its own way.
const std::vector<std::string> kPieces = {
    "[Settings]", "[settings]", "[ Settings ]", "[General]", "[general]", "[%General]", "[Other]",
    "[Settings\\sub]", "[Sett%69ngs]", "[Settings", "elements", "speed", "gravity", "Settings\\speed",
    "el%65ments", "%U0065", "=", " = ", ";", "; note", "\"", "\\", "\\\n", "\n", "\n", "\n", "\r\n", "\r",
    " ", "\t", "\v", ",", "@@", "@", "@Invalid()", "@ByteArray(ab)", "@Rect(1 2 3 4)", "@Size(1 2)",
    "@String(s)", "x", "5", "20.5", "\\x41", "\\x4g", "\\101", "\\n", "\\q", "\xC3\xA9", "\xC3", "\xA9",
    "a,b", "#", "\xEF\xBB\xBF"};

std::string Drawn(std::mt19937& draw, const std::vector<std::string>& pieces, size_t most) {
  std::string text;
  for (size_t n = draw() % (most + 1); n > 0; --n) text += pieces[draw() % pieces.size()];
  return text;
}

TEST(IniText, ReadsAsTheToolkitsReader) {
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
      {"[Settings]\nspeed=\"multi\nline\"\nkaleido=a\\\nb\n", {{"speed", "multi\nline"}, {"kaleido", "ab"}}},
      {"\xEF\xBB\xBF[Settings]\r\nelements=\\x41\\101\r\n", {{"elements", "AA"}}},
  };
  ToolkitReader toolkit;
  for (const auto& c : cases) {
    EXPECT_EQ(GroupTexts(c.text, "Settings"), c.settings) << c.text << Shown(GroupTexts(c.text, "Settings"));
    EXPECT_EQ(InGroup(toolkit.Read(c.text), "Settings"), c.settings) << c.text;
  }
  // Texts drawn from a fixed seed, the unreadable ones too: the store takes
  // what it can from those as the toolkit did.
  std::mt19937 draw(44);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = Drawn(draw, kPieces, 30);
    const Texts expected = InGroup(toolkit.Read(text), "Settings");
    EXPECT_EQ(GroupTexts(text, "Settings"), expected)
        << Quoted(text) << "\n store:  " << Shown(GroupTexts(text, "Settings")) << "\n toolkit:" << Shown(expected);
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
      {"texts the reader would take apart, escaped", "[Settings]\n",
       {{"gravity", "a;b, c"}, {"edge", " x"}, {"preset", "@Invalid()"}, {"speed", "q\"\\\n"}},
       "[Settings]\nedge=\" x\"\ngravity=\"a;b, c\"\npreset=@@Invalid()\nspeed=q\\\"\\\\\\n\n"},
      {"a value over two lines, replaced whole", "[Settings]\nspeed=\"a\nb\" ; c\nx=1\n", {{"speed", "2"}},
       "[Settings]\nspeed=2 ; c\nx=1\n"},
  };
  ToolkitReader toolkit;
  for (const auto& c : cases) {
    const std::optional<std::string> after = WithGroupTexts(c.before, "Settings", c.texts);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(*after, c.after) << c.name;
    const Texts read = InGroup(toolkit.Read(*after), "Settings");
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

// Files drawn from a fixed seed, keys written into them: the toolkit's reader
// finds each written text, every other key of every group as it was, and
// every line readable; or the file is left as it is because a line of it
// would take in what is added.
TEST(IniText, AWriteIsReadBackByTheToolkitWithAllElseAsItWas) {
  const std::vector<std::string> values = {"5", "20.5", "", " lead", "trail ", "a,b", "x;y", "p=q", "\"q\"",
                                           "back\\slash", "@at", "@Invalid()", "\xC3\xA9t\xC3\xA9", "tab\t", "nl\n",
                                           "\x01" "9", "\\x41", "%41"};
  const std::vector<QString> keys = {"elements", "speed", "gravity", "adaptive"};
  ToolkitReader toolkit;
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
      // in whatever follows it.
      const Texts probed = toolkit.Read(before + "\n[Probe]\nprobe=1\n");
      EXPECT_FALSE(probed.count("Probe/probe") != 0 && probed.at("Probe/probe") == "1") << Quoted(before);
      continue;
    }
    EXPECT_EQ(FirstUnreadableLine(*after), 0) << Quoted(*after);
    Texts expected = toolkit.Read(before);
    for (const auto& [key, text] : texts) expected["Settings/" + key] = text;
    EXPECT_EQ(toolkit.Read(*after), expected) << Quoted(before) << " became " << Quoted(*after);
  }
}

}  // namespace
}  // namespace vantlume
