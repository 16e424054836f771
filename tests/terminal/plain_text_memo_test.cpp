// The window's received fields, batched per tick, against the byte-by-byte
// rules applied to plain lines.
#include "shell/terminal/plain_text_memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>
#include <random>

#include "line_memo.h"
#include "scripted_port.h"
#include "shell/terminal/byte_glyphs.h"
#include "shell/terminal/memo_batch.h"
#include "shell/terminal/receive_poll.h"

using shell::testing::LineMemo;
using shell::testing::ScriptedPort;

namespace {

QStringList shown(const LineMemo& memo) {
  QStringList lines;
  for (const std::string& line : memo.lines) {
    QString text;
    for (char c : line) text += QChar(shell::GlyphForByte(static_cast<std::uint8_t>(c)));
    lines << text;
  }
  return lines;
}

// The field's lines as it holds them (its plain-text export would turn a
// received 160, the no-break space, into a blank).
QStringList shown(const QPlainTextEdit& field) {
  QStringList lines;
  for (QTextBlock b = field.document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

}  // namespace

class PlainTextMemoTest : public QObject {
  Q_OBJECT

 private slots:
  void ticksEndAsTheBytewiseRulesLeaveTheFields() {
    std::mt19937 random(4711);
    QPlainTextEdit binField, textField;
    for (QPlainTextEdit* f : {&binField, &textField}) {
      f->setReadOnly(true);
      f->setLineWrapMode(QPlainTextEdit::NoWrap);
      f->show();
    }
    shell::PlainTextMemo binIn(binField), textIn(textField);
    LineMemo expectedBin, expectedText;
    shell::TerminalState batched, direct;

    for (int tick = 0; tick < 200; ++tick) {
      std::vector<std::int32_t> bytes(random() % 80);
      for (auto& b : bytes) {
        const unsigned pick = random() % 10;
        b = pick == 0   ? 13
            : pick == 1 ? 10
            : pick == 2 ? static_cast<int>(random() % 32)
                        : static_cast<int>(random() % 256);
      }
      if (tick % 37 == 36) {
        // Clear between ticks, as the button does.
        binIn.empty();
        textIn.empty();
        expectedBin.empty();
        expectedText.empty();
        batched = direct = shell::TerminalState{};
      }
      ScriptedPort forDirect, forBatch;
      forDirect.arriving.assign(bytes.begin(), bytes.end());
      forBatch.arriving.assign(bytes.begin(), bytes.end());
      shell::ReceivePoll(direct, forDirect, expectedBin, expectedText);

      shell::MemoBatch bin(binIn), text(textIn);
      shell::ReceivePoll(batched, forBatch, bin, text);
      bin.apply();
      text.apply();

      QCOMPARE(shown(binField), shown(expectedBin));
      QCOMPARE(shown(textField), shown(expectedText));
      // What the field holds reads back as the bytes that went in.
      QCOMPARE(textIn.line(textIn.lineCount() - 1), expectedText.lines.back());
    }
  }
};

QTEST_MAIN(PlainTextMemoTest)
#include "plain_text_memo_test.moc"
