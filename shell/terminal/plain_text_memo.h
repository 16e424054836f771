// Line access to a QPlainTextEdit: one text block is one line.
#pragma once

#include "shell/terminal/memo_lines.h"

class QPlainTextEdit;

namespace shell {

class PlainTextMemo : public MemoLines {
 public:
  explicit PlainTextMemo(QPlainTextEdit& edit);

  std::string line(std::int32_t i) const override;
  void replaceLine(std::int32_t i, const std::string& text) override;
  void appendLine() override;
  void empty() override;
  std::int32_t lineCount() const override;
  void replaceFrom(std::int32_t first, const std::vector<std::string>& lines) override;

  // Brings the last line into view, as a field does after text went in at its end.
  void showEnd();

 private:
  QPlainTextEdit& edit_;
};

}  // namespace shell
